/*
 * Default hook-call decoding: the events alone, with no unasked tool call.
 */
#include "Integrations/AgentIntegration.h"

namespace corvane {

AgentIntegration::~AgentIntegration() = default;

DecodedHookCall AgentIntegration::decodeCall(const Bytes& payload, const HookContext& context) const {
    return DecodedHookCall{decodeEvents(payload, context), std::nullopt};
}

}  // namespace corvane
