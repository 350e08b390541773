// Agents' adapters, or their relays, by the source name their hook commands carry: the shape both
// registries share.
//
// Safe to read from several threads at once; a registry that threads share is not changed.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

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

    // The entry stored under exactly this source name, or null.
    Entry find(std::string_view source) const {
        const auto found = bySource.find(source);
        return found == bySource.end() ? nullptr : found->second;
    }

    std::map<std::string, Entry, std::less<>> bySource;
};

}  // namespace corvane
