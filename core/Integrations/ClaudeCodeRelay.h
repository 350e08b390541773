// Claude Code as the hook tool meets it: it waits on "PreToolUse" and "PermissionRequest" and
// reads the reply as JSON on the hook's standard output.
#pragma once

#include "Integrations/AgentRelay.h"

namespace corvane {

class ClaudeCodeRelay : public virtual AgentRelay {
public:
    static constexpr std::string_view kSource = AgentSource::claudeCode;

    AgentKind kind() const override;
    std::string source() const override;
    bool isBlocking(const std::optional<std::string>& eventName) const override;
    std::optional<Bytes> directiveOutput(const HookDirective& directive,
                                         const std::optional<std::string>& eventName) const override;
    // "claude" or its native program "claude.exe", or "node", "bun" or "deno" running "claude".
    bool matchesProcess(std::string_view command) const override;
};

}  // namespace corvane
