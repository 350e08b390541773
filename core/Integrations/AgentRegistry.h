// The adapters of the agents the system knows, Claude Code and Codex, by source: what the
// companion holds of each agent (hook decoding, the agent's replies, its set-up). The hook tool
// holds only their relays (Relay/AgentRelayRegistry.h).
#pragma once

#include "Relay/SourceRegistry.h"

namespace corvane {

class AgentIntegration;

using AgentRegistry = SourceRegistry<AgentIntegration>;

template <>
const AgentRegistry& AgentRegistry::shared();

}  // namespace corvane
