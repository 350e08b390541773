/*
 * Records when the island last had a reason to show and resolves the presentation in a fixed
 * order: target screen, then holds, then resting or a waiting owner, then the linger window.
 * `lingerDeadline` returns the same deadline `resolve` compares against.
 */
#include "Island/IslandPresentation.h"

namespace corvane {

void IslandPresentation::LastShown::record(Holds holds, bool awaitingOwner, Date now) {
    const bool hasReason = !holds.isEmpty() || awaitingOwner;
    // Stamping once more on the first record without a reason makes the linger count from when the
    // last reason ended.
    if (hasReason || hadReason) date = now;
    hadReason = hasReason;
}

IslandPresentation IslandPresentation::resolve(const Facts& facts, const LastShown& lastShown, Date now) {
    if (!facts.hasTargetScreen) return hidden;
    if (!facts.holds.isEmpty()) return expanded;
    if (facts.canRest || facts.awaitingOwner) return compact;
    if (!lastShown.date) return hidden;
    // With `date` at t, the island stays compact until t + 4 s and hides exactly at t + 4 s.
    if (now < lastShown.date->addingSeconds(linger)) return compact;
    return hidden;
}

std::optional<Date> IslandPresentation::lingerDeadline(bool canRest, Holds holds, bool awaitingOwner,
                                                       const LastShown& lastShown) {
    if (canRest || !holds.isEmpty() || awaitingOwner) return std::nullopt;
    if (!lastShown.date) return std::nullopt;
    return lastShown.date->addingSeconds(linger);
}

}  // namespace corvane
