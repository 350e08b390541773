/*
 * Fills the shared relay registry with one default-made relay of each known agent.
 */
#include "Relay/AgentRelayRegistry.h"

#include "Relay/ClaudeCodeRelay.h"
#include "Relay/CodexRelay.h"

namespace corvane {

template <>
const AgentRelayRegistry& AgentRelayRegistry::shared() {
    return of<ClaudeCodeRelay, CodexRelay>();
}

}  // namespace corvane
