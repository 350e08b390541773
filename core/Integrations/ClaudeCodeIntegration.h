// Claude Code: the one agent whose permission prompts the companion answers. It waits on
// "PreToolUse" and "PermissionRequest" and reads the reply as JSON on the hook's standard output.
#pragma once

#include "Integrations/AgentIntegration.h"

namespace corvane {

class ClaudeCodeIntegration final : public AgentIntegration {
public:
    static constexpr std::string_view kSource = AgentSource::claudeCode;

    AgentKind kind() const override;
    std::string source() const override;
    bool isBlocking(const std::optional<std::string>& eventName) const override;
    std::vector<AgentEvent> decodeEvents(const Bytes& payload, const HookContext& context) const override;
    DecodedHookCall decodeCall(const Bytes& payload, const HookContext& context) const override;
    std::optional<Bytes> directiveOutput(const HookDirective& directive,
                                         const std::optional<std::string>& eventName) const override;
    // "claude" or its native program "claude.exe", or "node", "bun" or "deno" running "claude".
    bool matchesProcess(std::string_view command) const override;
    std::unique_ptr<HookInstaller> installer() const override;
};

}  // namespace corvane
