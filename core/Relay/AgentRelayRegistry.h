// The relays of the agents the system knows, Claude Code and Codex, by source: all the hook tool
// holds of each agent, so that it carries none of the decoding and set-up behind an adapter.
#pragma once

#include "Relay/SourceRegistry.h"

namespace corvane {

class AgentRelay;

using AgentRelayRegistry = SourceRegistry<AgentRelay>;

template <>
const AgentRelayRegistry& AgentRelayRegistry::shared();

}  // namespace corvane
