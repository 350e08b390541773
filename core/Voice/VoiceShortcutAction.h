// Runs one of the user's Shortcuts, named aloud. A Shortcut's steps can change after the user
// allows it, so the policy always asks about it unless a deny rule refuses it.
#pragma once

#include <optional>
#include <vector>

#include "Model/VoiceActionCatalog.h"
#include "Voice/VoiceActionType.h"

namespace corvane {

struct VoiceShortcutAction {
    static const VoiceAction& description() { return VoiceActionCatalog::shortcut(); }
    static const std::vector<VoiceTrigger>& triggers();
    // The one Shortcut whose name matches "name"; nothing with no Shortcuts, a blank name, or
    // none or several matching.
    static std::optional<ActionProposal> propose(const VoiceArguments& arguments, const VoiceContext& context);
};

}  // namespace corvane
