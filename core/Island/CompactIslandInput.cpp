/*
 * Time tests on the snapshot, each measuring seconds from `now` with `Date::secondsSince`.
 */
#include "Island/CompactIslandInput.h"
namespace corvane {

bool CompactIslandInput::showsAgents() const { return agentsEnabled || attentionCount > 0; }

bool CompactIslandInput::acknowledgingRoute() const {
    if (!outputChangedAt) return false;
    const double elapsed = now.secondsSince(*outputChangedAt);
    // For example, 1.5 s gives true, 2 s gives false, and −0.5 s (stamped after `now`) gives
    // false.
    return elapsed >= 0 && elapsed < routeAcknowledgement;  // NaN fails both
}

bool CompactIslandInput::mediaRetired() const {
    // With no pause stamp the media never retires.
    return mediaPausedAt && now.secondsSince(*mediaPausedAt) >= mediaRetirement;
}

bool CompactIslandInput::showsMedia() const { return hasMedia && !mediaRetired(); }

}  // namespace corvane
