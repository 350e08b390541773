// Sends a spoken instruction to a coding agent's session, or starts a new session with it.
#pragma once

#include <optional>
#include <vector>

#include "Model/VoiceActionCatalog.h"
#include "Voice/VoiceActionType.h"

namespace corvane {

struct VoiceAgentAction {
    static const VoiceAction& description() { return VoiceActionCatalog::agent(); }
    // No trigger captures "session"; only the model's reply supplies it.
    static const std::vector<VoiceTrigger>& triggers();
    // The trimmed "prompt" goes to the one session "session" names, else to the only session,
    // else (with none) to a new one; several sessions and no name give nothing. A prompt of up to
    // 48 characters is quoted in the summary; a longer one becomes the detail.
    static std::optional<ActionProposal> propose(const VoiceArguments& arguments, const VoiceContext& context);
};

}  // namespace corvane
