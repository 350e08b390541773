// Plays, pauses or skips what is playing, from a spoken transport word.
#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "Model/VoiceActionCatalog.h"
#include "Voice/VoiceActionType.h"

namespace corvane {

struct VoiceMediaAction {
    static const VoiceAction& description() { return VoiceActionCatalog::media(); }
    static const std::vector<VoiceTrigger>& triggers();
    // The command of the first word that is a command word, each word tried against the pause,
    // play, next and previous words in that order; nothing when no word is one.
    static std::optional<VoiceMediaCommand> command(std::string_view text);
    static std::optional<ActionProposal> propose(const VoiceArguments& arguments, const VoiceContext& context);
};

}  // namespace corvane
