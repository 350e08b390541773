#include "Integrations/AgentRegistry.h"

#include "Integrations/AgentIntegration.h"
#include "Integrations/ClaudeCodeIntegration.h"
#include "Integrations/CodexIntegration.h"

namespace corvane {

template <>
const AgentRegistry& AgentRegistry::shared() {
    static const AgentRegistry registry(
        {std::make_shared<const ClaudeCodeIntegration>(), std::make_shared<const CodexIntegration>()});
    return registry;
}

}  // namespace corvane
