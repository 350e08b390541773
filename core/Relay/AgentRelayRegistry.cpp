#include "Integrations/AgentRegistry.h"
#include "Integrations/ClaudeCodeRelay.h"
#include "Integrations/CodexRelay.h"

namespace corvane {

template <>
const AgentRelayRegistry& AgentRelayRegistry::shared() {
    return of<ClaudeCodeRelay, CodexRelay>();
}

}  // namespace corvane
