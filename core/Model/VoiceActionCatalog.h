// The seven built-in voice actions, looked up by tool name; the permission policy asks it for a
// voice tool's risk reason and exact-rule summary.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Model/VoiceAction.h"

namespace corvane::VoiceActionCatalog {

// The prefix every voice action's tool name carries.
inline constexpr std::string_view toolPrefix = "Voice.";

// Every voice action, in catalogue order.
const std::vector<VoiceAction>& all();

// True when the tool name begins with "Voice.".
bool isVoiceTool(std::string_view toolName);

// The first action whose tool name equals `toolName` exactly (case-sensitive), or null.
const VoiceAction* action(std::string_view toolName);

// The action's risk-floor reason; nothing for an unknown tool or an action that declares none.
std::optional<std::string> riskFloorReason(std::string_view toolName);

// The action's exact-rule summary; nothing for an unknown tool.
std::optional<std::string> exactRuleSummary(std::string_view toolName);

}  // namespace corvane::VoiceActionCatalog
