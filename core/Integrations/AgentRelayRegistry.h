// The agents' relays by source name, for the hook tool: the shared registry holds the relays of
// the agents whose adapters the shared `AgentRegistry` holds, Claude Code and Codex.
#pragma once

#include "Integrations/AgentRelay.h"
#include "Integrations/SourceRegistry.h"

namespace corvane {

using AgentRelayRegistry = SourceRegistry<AgentRelay>;

template <>
const AgentRelayRegistry& AgentRelayRegistry::shared();

}  // namespace corvane
