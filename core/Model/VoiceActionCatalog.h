// The seven built-in voice actions' descriptions, each defined once, looked up by tool name; the
// permission policy asks it for a voice tool's risk reason and exact-rule summary. The voice
// layer (Voice/VoiceActionCatalog.h) adds the spoken side to the same namespace.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Model/VoiceAction.h"

namespace corvane::VoiceActionCatalog {

// The prefix every voice action's tool name carries.
inline constexpr std::string_view prefix = "Voice.";

// Every action's description, in catalogue order: Clipboard, AudioOutput, Agent, Shortcut, Open,
// Volume, Media.
const std::vector<VoiceAction>& descriptions();

// Each action's description, by name.
const VoiceAction& clipboard();
const VoiceAction& audioOutput();
const VoiceAction& agent();
const VoiceAction& shortcut();
const VoiceAction& open();
const VoiceAction& volume();
const VoiceAction& media();

// True when the tool name begins with "Voice.".
bool isVoiceTool(std::string_view toolName);

// The first action whose tool name equals `toolName` exactly (case-sensitive), or null.
const VoiceAction* action(std::string_view toolName);

// The action's risk-floor reason; nothing for an unknown tool or an action that declares none.
std::optional<std::string> riskFloorReason(std::string_view toolName);

// The action's exact-rule summary; nothing for an unknown tool.
std::optional<std::string> exactRuleSummary(std::string_view toolName);

}  // namespace corvane::VoiceActionCatalog
