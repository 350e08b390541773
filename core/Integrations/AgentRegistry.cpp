#include "Integrations/AgentRegistry.h"

#include "Integrations/ClaudeCodeIntegration.h"
#include "Integrations/CodexIntegration.h"

namespace corvane {

AgentRegistry::AgentRegistry(const std::vector<Integration>& integrations) {
    for (const Integration& integration : integrations) {
        if (integration) bySource.insert_or_assign(integration->source(), integration);
    }
}

const AgentRegistry& AgentRegistry::shared() {
    static const AgentRegistry registry(
        {std::make_shared<const ClaudeCodeIntegration>(), std::make_shared<const CodexIntegration>()});
    return registry;
}

AgentRegistry::Integration AgentRegistry::integration(std::string_view source) const {
    const auto found = bySource.find(source);
    return found == bySource.end() ? nullptr : found->second;
}

AgentRegistry::Integration AgentRegistry::integration(AgentKind kind) const {
    for (const auto& [source, integration] : bySource) {
        if (integration->kind() == kind) return integration;
    }
    return nullptr;
}

std::vector<AgentRegistry::Integration> AgentRegistry::all() const {
    std::vector<Integration> integrations;
    integrations.reserve(bySource.size());
    for (const auto& [source, integration] : bySource) integrations.push_back(integration);
    return integrations;
}

}  // namespace corvane
