// The instruction texts that offer the voice actions to the on-device model: the action section
// appended to the answering instructions, and the classifier instructions that only decide
// whether speech was one of the listed instructions.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "Voice/VoiceActionType.h"

namespace corvane::VoicePrompt {

// Most tokens the model may produce when classifying.
inline constexpr int maximumClassifierTokens = 512;

// The section that lists the offered actions (their catalogue text) and says when to name one.
std::string actionSection(std::string_view catalogue);

// The answering instructions, two line feeds, and the action section for the catalogue.
std::string instructions(std::string_view answering, std::string_view catalogue);

// The classifier instructions with the catalogue of the given actions.
std::string classifierInstructions(const std::vector<VoiceActionType>& actions);

}  // namespace corvane::VoicePrompt
