/*
 * Builds the hook tool's shared relay registry once, on first call, from one Claude Code relay and
 * one Codex relay; later calls return it.
 */
#include "Integrations/AgentRegistry.h"
#include "Integrations/ClaudeCodeRelay.h"
#include "Integrations/CodexRelay.h"

namespace corvane {

template <>
const AgentRelayRegistry& AgentRelayRegistry::shared() {
    static const AgentRelayRegistry registry(
        {std::make_shared<const ClaudeCodeRelay>(), std::make_shared<const CodexRelay>()});
    return registry;
}

}  // namespace corvane
