#include "Model/VoiceActionCatalog.h"

namespace corvane::VoiceActionCatalog {

const std::vector<VoiceAction>& all() {
    static const std::vector<VoiceAction> actions{
        {"Voice.Clipboard", std::nullopt, "Anything copied from this app"},
        {"Voice.AudioOutput", std::nullopt, "Only sound moving to this device"},
        {"Voice.Agent", "sends a spoken instruction to a coding agent",
         std::string(VoiceAction::defaultExactRuleSummary)},
        {"Voice.Shortcut", "runs a Shortcut, and a Shortcut's steps can be changed after you allow it",
         "Only this exact Shortcut, whatever it is changed to"},
        {"Voice.Open", std::nullopt, "Opening this, any time"},
        {"Voice.Volume", std::nullopt, "Setting the volume, any level"},
        {"Voice.Media", std::nullopt, "Any transport control"},
    };
    return actions;
}

bool isVoiceTool(std::string_view toolName) { return toolName.starts_with(toolPrefix); }

const VoiceAction* action(std::string_view toolName) {
    for (const VoiceAction& candidate : all()) {
        if (candidate.toolName == toolName) return &candidate;
    }
    return nullptr;
}

std::optional<std::string> riskFloorReason(std::string_view toolName) {
    const VoiceAction* found = action(toolName);
    return found ? found->riskFloorReason : std::nullopt;
}

std::optional<std::string> exactRuleSummary(std::string_view toolName) {
    const VoiceAction* found = action(toolName);
    if (!found) return std::nullopt;
    return found->exactRuleSummary;
}

}  // namespace corvane::VoiceActionCatalog
