/*
 * Claude Code's adapter: hook calls go to the shared Claude-style decoder as Claude Code with
 * gating on, and installer() gives a fresh ClaudeHookInstaller.
 */
#include "Integrations/ClaudeCodeIntegration.h"

#include <memory>

#include "Installers/ClaudeHookInstaller.h"
#include "Installers/HookInstaller.h"
#include "Integrations/ClaudeStyleHookDecoder.h"

namespace corvane {

std::vector<AgentEvent> ClaudeCodeIntegration::decodeEvents(const Bytes& payload, const HookContext& context) const {
    // true turns gating on, so tool calls become permission requests rather than terminal
    // questions.
    return ClaudeStyleHookDecoder::decode(payload, context, AgentKind::claudeCode, true);
}

DecodedHookCall ClaudeCodeIntegration::decodeCall(const Bytes& payload, const HookContext& context) const {
    return ClaudeStyleHookDecoder::decodeCall(payload, context, AgentKind::claudeCode, true);
}

std::unique_ptr<HookInstaller> ClaudeCodeIntegration::installer() const {
    return std::make_unique<ClaudeHookInstaller>();
}

}  // namespace corvane
