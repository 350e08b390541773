// Claude Code: the one agent whose permission prompts the companion answers. Its relay part
// (blocking events, replies, process recognition) is `ClaudeCodeRelay`.
#pragma once

#include "Integrations/AgentIntegration.h"
#include "Relay/ClaudeCodeRelay.h"

namespace corvane {

class ClaudeCodeIntegration final : public AgentIntegration, public ClaudeCodeRelay {
public:
    std::vector<AgentEvent> decodeEvents(const Bytes& payload, const HookContext& context) const override;
    DecodedHookCall decodeCall(const Bytes& payload, const HookContext& context) const override;
    std::unique_ptr<HookInstaller> installer() const override;
};

}  // namespace corvane
