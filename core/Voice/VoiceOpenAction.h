// Opens an installed app, a spoken site alias or a web address said aloud. An installed app
// wins over an alias or address of the same name unless the user named a browser ("youtube in
// safari"), which is only stripped: the target opens in the system's default handler.
#pragma once

#include <optional>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "Model/VoiceActionCatalog.h"
#include "Voice/VoiceActionType.h"

namespace corvane {

struct VoiceOpenAction {
    static const VoiceAction& description() { return VoiceActionCatalog::open(); }
    static const std::vector<VoiceTrigger>& triggers();
    // The browser names a trailing "in ..." or "en ..." may give (12, folded).
    static const std::unordered_set<std::string_view>& browsers();
    // With a browser named: an alias, then an app, by the name without it; then, by the whole
    // name: an app, an alias, or a web address said aloud. A name that several apps or aliases
    // match gives nothing; one that matches none is tried again in its mishearing variants.
    static std::optional<ActionProposal> propose(const VoiceArguments& arguments, const VoiceContext& context);
};

}  // namespace corvane
