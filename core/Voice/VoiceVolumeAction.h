// Sets the system volume to a spoken level: an absolute percentage ("40%", "half"), a step
// ("up by 20") or a nudge ("louder", "raise the volume") from the current level.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "Model/VoiceActionCatalog.h"
#include "Voice/VoiceActionType.h"

namespace corvane {

struct VoiceVolumeAction {
    using WordSet = std::unordered_set<std::string_view>;

    static const VoiceAction& description() { return VoiceActionCatalog::volume(); }
    static const std::vector<VoiceTrigger>& triggers();
    // Verbs that turn the volume up (9) and down (8).
    static const WordSet& increasing();
    static const WordSet& decreasing();

    // The "level" must be given. With the word "by" in it the level is a step from the current
    // one; otherwise an absolute percentage, else a nudge of 10 from the current level.
    static std::optional<ActionProposal> propose(const VoiceArguments& arguments, const VoiceContext& context);

    // The first deciding word of the level: a level word ("half", "max", "mute"...) gives its
    // percent; a word of ASCII digits, alone or followed by "percent" or "pc", gives its number
    // when it is at most 100 and nothing when it is larger. Other words, and numbers too large
    // for a signed 64-bit integer, are passed over.
    static std::optional<std::int64_t> percentage(std::string_view level);
    // The current level moved by the first number above 0 that leads a word of the level, down
    // or up as the verb or the words "down" and "up" say, kept within 0 to 100.
    static std::optional<std::int64_t> delta(std::string_view level, std::string_view verb,
                                             const VoiceContext& context);
    // The current level moved by 10, up or down as the verb or the first direction word of the
    // level ("louder", "quieter", "up", "down"...) says, kept within 0 to 100.
    static std::optional<std::int64_t> relative(std::string_view level, std::string_view verb,
                                                const VoiceContext& context);
    // The context's volume as a whole percentage, halves away from zero; a volume that is not a
    // finite number counts as 0, and one outside 0 to 1 is brought into it.
    static std::optional<std::int64_t> currentLevel(const VoiceContext& context);
};

}  // namespace corvane
