/*
 * Turns each check's observations into deaths by counting consecutive misses per session. Only
 * sessions missed in this check carry a count forward.
 */
#include "Sessions/LivenessTracker.h"

#include <algorithm>

namespace corvane {

std::vector<std::string> LivenessTracker::update(const std::map<std::string, bool>& observations) {
    std::map<std::string, std::int64_t> stillMissed;
    std::vector<std::string> dead;
    for (const auto& [session, seenAlive] : observations) {
        if (seenAlive) continue;
        const auto previous = misses_.find(session);
        const std::int64_t count = (previous == misses_.end() ? 0 : previous->second) + 1;
        // With a threshold of 3, the third straight miss gives a count of 3, and the dead session
        // keeps no count.
        if (count >= strikesToDeath) {
            dead.push_back(session);
        } else {
            stillMissed.emplace(session, count);
        }
    }
    misses_ = std::move(stillMissed);
    std::sort(dead.begin(), dead.end());
    return dead;
}

}  // namespace corvane
