#include "Integrations/AgentRelayRegistry.h"

#include "Integrations/ClaudeCodeRelay.h"
#include "Integrations/CodexRelay.h"

namespace corvane {

AgentRelayRegistry::AgentRelayRegistry(const std::vector<Relay>& relays) {
    for (const Relay& relay : relays) {
        if (relay) bySource_.insert_or_assign(relay->source(), relay);
    }
}

const AgentRelayRegistry& AgentRelayRegistry::shared() {
    static const AgentRelayRegistry registry(
        {std::make_shared<const ClaudeCodeRelay>(), std::make_shared<const CodexRelay>()});
    return registry;
}

AgentRelayRegistry::Relay AgentRelayRegistry::relay(std::string_view source) const {
    const auto found = bySource_.find(source);
    return found == bySource_.end() ? nullptr : found->second;
}

}  // namespace corvane
