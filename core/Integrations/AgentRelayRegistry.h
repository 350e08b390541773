// The agents' relays by source name, for the hook tool: the shared registry holds the relays of
// the agents whose adapters the shared `AgentRegistry` holds, Claude Code and Codex.
#pragma once

#include <memory>
#include <string_view>
#include <vector>

#include "Integrations/AgentRelay.h"
#include "Integrations/SourceRegistry.h"

namespace corvane {

class AgentRelayRegistry : public SourceRegistry<AgentRelay> {
public:
    using Relay = Entry;
    explicit AgentRelayRegistry(const std::vector<Relay>& relays) : SourceRegistry(relays) {}

    // Claude Code and Codex; built once, safely from any thread, immutable afterwards.
    static const AgentRelayRegistry& shared();

    // The relay stored under exactly this source name, or null.
    Relay relay(std::string_view source) const { return find(source); }
};

}  // namespace corvane
