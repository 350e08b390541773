/*
 * Keeps each policy file's parse outcome by path and reuses it only while the opened file's
 * identity matches. policy() compares identities under the lock, parses on a miss, and stores the
 * outcome, a policy or an error, only once the file has settled, evicting the least recently used
 * entry at capacity. replay hands back a stored policy or throws its stored error again.
 */
#include "Policy/PolicyFileCache.h"

#include <algorithm>
#include <cerrno>
#include <utility>

#include "Foundation/Overloaded.h"

namespace corvane {

namespace {

double seconds(const timespec& time) {
    // E.g. tv_sec 1, tv_nsec 500000000 gives 1.5.
    return static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_nsec) / 1e9;
}

}  // namespace

PolicyFileCache::PolicyFileCache() : PolicyFileCache(SystemClock::shared()) {}

PolicyFileCache::PolicyFileCache(std::shared_ptr<const Clock> clock) : clock_(std::move(clock)) {}

// The mutex is not copied; the copy gets a fresh lock and no entries.
PolicyFileCache::PolicyFileCache(const PolicyFileCache& other) : clock_(other.clock_) {}

PolicyFileCache& PolicyFileCache::operator=(const PolicyFileCache& other) {
    if (this != &other) {
        const std::lock_guard guard(lock_);
        clock_ = other.clock_;
        entries_.clear();
    }
    return *this;
}

std::shared_ptr<const Policy> PolicyFileCache::policy(const PolicyFile& file, Date openedAt) {
    const PolicyFile::Identity identity = file.identity();
    const std::lock_guard guard(lock_);
    // Counted on every call, hit or miss, so lastUse orders entries by recency.
    const std::uint64_t use = ++uses_;
    if (const auto found = entries_.find(file.path()); found != entries_.end()) {
        if (found->second.identity == identity) {
            found->second.lastUse = use;
            return replay(found->second.outcome);
        }
        // A stale entry is dropped even when the new outcome is not kept, so nothing outdated is
        // replayed.
        entries_.erase(found);
    }
    Outcome outcome = parse(file);
    // A file changed just before it was opened may change again without its identity moving,
    // and a read that failed (other than on text that is no UTF-8) may not fail again.
    const auto* failure = std::get_if<SystemError>(&outcome);
    // E.g. changed at 100.0 s: opened at 104.0, 100 < 101 keeps it; opened at 102.5, 100 < 99.5
    // fails and the parse is not kept.
    const bool settled = seconds(identity.changed) < openedAt.secondsSince1970() - settleSeconds;
    // Parse errors are kept (failure is null for them), as the same text parses the same way.
    if (settled && (failure == nullptr || failure->code == EILSEQ)) {
        if (entries_.size() >= capacity) {
            // A linear scan for the smallest lastUse, bounded by capacity.
            entries_.erase(std::min_element(entries_.begin(), entries_.end(), [](const auto& a, const auto& b) {
                return a.second.lastUse < b.second.lastUse;
            }));
        }
        entries_.emplace(file.path(), Entry{identity, outcome, use});
    }
    return replay(outcome);
}

PolicyFileCache::Outcome PolicyFileCache::parse(const PolicyFile& file) {
    // Counted whether or not the outcome is then kept.
    ++parses_;
    try {
        return std::make_shared<const Policy>(PolicyParser::parse(file.readText()));
    } catch (const PolicyParser::ParseError& error) {
        return error;
    } catch (const SystemError& error) {
        return error;
    }
}

std::shared_ptr<const Policy> PolicyFileCache::replay(const Outcome& outcome) {
    return std::visit(Overloaded{
                          [](const std::shared_ptr<const Policy>& policy) { return policy; },
                          [](const auto& error) -> std::shared_ptr<const Policy> { throw error; },
                      },
                      outcome);
}

void PolicyFileCache::forget(const std::string& path) {
    const std::lock_guard guard(lock_);
    entries_.erase(path);
}

std::uint64_t PolicyFileCache::parses() const {
    const std::lock_guard guard(lock_);
    return parses_;
}

}  // namespace corvane
