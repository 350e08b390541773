// Moves the system's sound output to the one device whose name matches the spoken one.
#pragma once

#include <optional>
#include <vector>

#include "Model/VoiceActionCatalog.h"
#include "Voice/VoiceActionType.h"

namespace corvane {

struct VoiceAudioOutputAction {
    static const VoiceAction& description() { return VoiceActionCatalog::audioOutput(); }
    static const std::vector<VoiceTrigger>& triggers();
    // Exactly one output matching "device" by name; no mishearing variants are tried.
    static std::optional<ActionProposal> propose(const VoiceArguments& arguments, const VoiceContext& context);
};

}  // namespace corvane
