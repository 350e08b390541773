// The agent adapters by source name. The shared registry holds Claude Code and Codex.
//
// Safe to read from several threads at once (the bridge server looks adapters up on its decoding
// threads); a registry that threads share is not changed.
#pragma once

#include <memory>
#include <string_view>
#include <vector>

#include "Integrations/AgentIntegration.h"
#include "Integrations/SourceRegistry.h"
#include "Model/AgentKind.h"

namespace corvane {

class AgentRegistry : public SourceRegistry<AgentIntegration> {
public:
    using Integration = Entry;
    explicit AgentRegistry(const std::vector<Integration>& integrations) : SourceRegistry(integrations) {}

    // Claude Code and Codex; built once, safely from any thread, immutable afterwards.
    static const AgentRegistry& shared();

    // The adapter stored under exactly this source name, or null.
    Integration integration(std::string_view source) const { return find(source); }
    // The first adapter, in iteration order (by source name), of this kind, or null.
    Integration integration(AgentKind kind) const;
    // Every adapter, in iteration order (by source name).
    std::vector<Integration> all() const;
};

}  // namespace corvane
