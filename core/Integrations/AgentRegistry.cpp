#include "Integrations/AgentRegistry.h"

#include "Integrations/ClaudeCodeIntegration.h"
#include "Integrations/CodexIntegration.h"

namespace corvane {

const AgentRegistry& AgentRegistry::shared() {
    static const AgentRegistry registry(
        {std::make_shared<const ClaudeCodeIntegration>(), std::make_shared<const CodexIntegration>()});
    return registry;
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
