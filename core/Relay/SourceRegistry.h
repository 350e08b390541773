// A registry of the agents' parts by the source name their hook commands carry ("claude-code",
// "codex"): the relays the hook tool holds (AgentRelayRegistry.h) and the adapters the companion
// holds (Integrations/AgentRegistry.h) are each one of these.
//
// Safe to read from several threads at once (the bridge server looks adapters up on its decoding
// threads); a registry that threads share is not changed.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "Model/AgentKind.h"

namespace corvane {

template <class Adapter>
class SourceRegistry {
public:
    using Entry = std::shared_ptr<const Adapter>;

    // Each entry is stored under its source, in list order: a later one replaces an earlier one
    // with the same source. Null entries are skipped.
    explicit SourceRegistry(const std::vector<Entry>& entries) {
        for (const Entry& entry : entries) {
            if (entry) bySource.insert_or_assign(entry->source(), entry);
        }
    }

    // The registry of the agents the system knows, Claude Code and Codex; built once, safely from
    // any thread, immutable afterwards. There is one of the adapters and one of their relays.
    static const SourceRegistry& shared();

    // A registry of one default-made entry of each type, built once, safely from any thread;
    // the shared registries are made by it.
    template <class... Entries>
    static const SourceRegistry& of() {
        static const SourceRegistry registry({std::make_shared<const Entries>()...});
        return registry;
    }

    // The entry stored under exactly this source name, or null.
    Entry find(std::string_view source) const {
        const auto found = bySource.find(source);
        return found == bySource.end() ? nullptr : found->second;
    }

    // The first entry, in iteration order (by source name), of this kind, or null.
    Entry find(AgentKind kind) const {
        for (const auto& [source, entry] : bySource) {
            if (entry->kind() == kind) return entry;
        }
        return nullptr;
    }

    // Every entry, in iteration order (by source name).
    std::vector<Entry> all() const {
        std::vector<Entry> entries;
        entries.reserve(bySource.size());
        for (const auto& [source, entry] : bySource) entries.push_back(entry);
        return entries;
    }

    std::map<std::string, Entry, std::less<>> bySource;
};

}  // namespace corvane
