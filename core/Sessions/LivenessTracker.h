// Decides when an agent session is taken for dead: after a number of consecutive liveness
// checks that missed its agent. A single miss never kills a session unless the threshold is
// set that low.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace corvane {

class LivenessTracker {
public:
    explicit LivenessTracker(std::int64_t strikesToDeath) : strikesToDeath(strikesToDeath) {}

    // Consecutive misses at which a session is reported dead (1 or below: the first miss).
    std::int64_t strikesToDeath;

    // One check's observations (session id to "seen alive"); the sessions that died in this
    // check, in ascending order. A session seen alive, or not observed at all, starts over.
    std::vector<std::string> update(const std::map<std::string, bool>& observations);

    bool operator==(const LivenessTracker&) const = default;

private:
    std::map<std::string, std::int64_t> misses_;  // sessions missed but not yet dead
};

}  // namespace corvane
