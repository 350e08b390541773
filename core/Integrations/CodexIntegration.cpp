#include "Integrations/CodexIntegration.h"

#include <memory>

#include "Integrations/ClaudeStyleHookDecoder.h"
#include "Integrations/CodexHookInstaller.h"
#include "Integrations/HookInstaller.h"

namespace corvane {

AgentKind CodexIntegration::kind() const { return AgentKind::codex; }

std::string CodexIntegration::source() const { return std::string(kSource); }

bool CodexIntegration::isBlocking(const std::optional<std::string>&) const { return false; }

std::vector<AgentEvent> CodexIntegration::decodeEvents(const Bytes& payload, const HookContext& context) const {
    return ClaudeStyleHookDecoder::decode(payload, context, AgentKind::codex, false);
}

DecodedHookCall CodexIntegration::decodeCall(const Bytes& payload, const HookContext& context) const {
    return ClaudeStyleHookDecoder::decodeCall(payload, context, AgentKind::codex, false);
}

std::optional<Bytes> CodexIntegration::directiveOutput(const HookDirective&, const std::optional<std::string>&) const {
    return std::nullopt;
}

bool CodexIntegration::matchesProcess(std::string_view command) const {
    const auto names = commandBaseNames(command, 2);
    if (names[0] == "codex" || names[0].starts_with("codex-")) return true;
    return (names[0] == "node" || names[0] == "bun" || names[0] == "deno") && names[1] == "codex";
}

std::unique_ptr<HookInstaller> CodexIntegration::installer() const { return std::make_unique<CodexHookInstaller>(); }

}  // namespace corvane
