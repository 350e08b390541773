/*
 * Hands each Codex hook payload to the shared Claude-style decoder, marked as coming from Codex,
 * and hands out a Codex installer on request.
 */
#include "Integrations/CodexIntegration.h"

#include <memory>

#include "Installers/CodexHookInstaller.h"
#include "Installers/HookInstaller.h"
#include "Integrations/ClaudeStyleHookDecoder.h"

namespace corvane {

std::vector<AgentEvent> CodexIntegration::decodeEvents(const Bytes& payload, const HookContext& context) const {
    return ClaudeStyleHookDecoder::decode(payload, context, AgentKind::codex, false);
}

DecodedHookCall CodexIntegration::decodeCall(const Bytes& payload, const HookContext& context) const {
    return ClaudeStyleHookDecoder::decodeCall(payload, context, AgentKind::codex, false);
}

// A fresh installer on each call, owned by the caller.
std::unique_ptr<HookInstaller> CodexIntegration::installer() const { return std::make_unique<CodexHookInstaller>(); }

}  // namespace corvane
