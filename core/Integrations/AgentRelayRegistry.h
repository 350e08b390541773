// The agents' relays by source name, for the hook tool: the shared registry holds the relays of
// the agents whose adapters the shared `AgentRegistry` holds, Claude Code and Codex.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "Integrations/AgentRelay.h"

namespace corvane {

class AgentRelayRegistry {
public:
    using Relay = std::shared_ptr<const AgentRelay>;

    // Each relay is stored under its source, in list order: a later one replaces an earlier one
    // with the same source. Null entries are skipped.
    explicit AgentRelayRegistry(const std::vector<Relay>& relays);

    // Claude Code and Codex; built once, safely from any thread, immutable afterwards.
    static const AgentRelayRegistry& shared();

    // The relay stored under exactly this source name, or null.
    Relay relay(std::string_view source) const;

private:
    std::map<std::string, Relay, std::less<>> bySource_;
};

}  // namespace corvane
