// Claude Code as the hook tool meets it: it waits on "PreToolUse" and "PermissionRequest", reads
// the reply as JSON on the hook's standard output, and names its project folder and its own
// process to every hook in the environment.
#pragma once

#include "Relay/AgentRelay.h"

namespace corvane {

class ClaudeCodeRelay : public virtual AgentRelay {
public:
    static constexpr std::string_view kSource = AgentSource::claudeCode;

    Identity identity() const override;
    bool isBlocking(const std::optional<std::string>& eventName) const override;
    std::optional<Bytes> directiveOutput(const HookDirective& directive,
                                         const std::optional<std::string>& eventName) const override;
    // "claude" or its native program "claude.exe", or "node", "bun" or "deno" running "claude".
    bool matchesProcess(std::string_view command) const override;
    // "CLAUDE_PROJECT_DIR", when set and not empty.
    std::optional<std::string> projectRoot(const Environment& environment) const override;
    // "CLAUDE_PID", when it is a process id: decimal digits alone, from 1 to the largest
    // signed 32-bit number.
    std::optional<std::int32_t> processID(const Environment& environment) const override;
};

}  // namespace corvane
