// Codex: its hook calls only report what the agent does; it never waits and never replies. Its
// relay part (blocking events, replies, process recognition) is `CodexRelay`.
#pragma once

#include "Integrations/AgentIntegration.h"
#include "Relay/CodexRelay.h"

namespace corvane {

class CodexIntegration final : public AgentIntegration, public CodexRelay {
public:
    std::vector<AgentEvent> decodeEvents(const Bytes& payload, const HookContext& context) const override;
    DecodedHookCall decodeCall(const Bytes& payload, const HookContext& context) const override;
    std::unique_ptr<HookInstaller> installer() const override;
};

}  // namespace corvane
