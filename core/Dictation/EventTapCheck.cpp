/*
 * Scans the reported taps for the requested mask, returning Live at the first enabled tap covering
 * all of it, else describing the best partial tap; fault then maps any health that is not live to
 * a permission fault.
 */
#include "Dictation/EventTapCheck.h"

#include <bit>

namespace corvane::EventTapCheck {

EventTapHealth health(const std::vector<EventTapFacts>& taps, std::uint64_t requested) {
    const EventTapFacts* best = nullptr;
    const auto covered = [requested](const EventTapFacts& tap) {
        return std::popcount(tap.eventsOfInterest & requested);
    };
    for (const EventTapFacts& tap : taps) {
        if ((tap.eventsOfInterest & requested) == 0) continue;
        if (tap.isEnabled && (tap.eventsOfInterest & requested) == requested) {
            return EventTapHealth{EventTapHealth::Live{}};
        }
        // Among partial taps, an enabled one beats a disabled one; between equals, the one
        // covering more requested bits wins, and ties keep the earlier tap.
        if (!best) {
            best = &tap;
        } else if (tap.isEnabled != best->isEnabled) {
            if (tap.isEnabled) best = &tap;
        } else if (covered(tap) > covered(*best)) {
            best = &tap;
        }
    }
    if (!best) return EventTapHealth{EventTapHealth::Absent{}};
    // For example, requested 0b110 with best tap 0b010 gives missingEvents 0b100.
    return EventTapHealth{EventTapHealth::Inert{best->isEnabled, requested & ~best->eventsOfInterest}};
}

std::optional<HoldKeyFault> fault(const EventTapHealth& health, bool isListenEventGranted) {
    if (health.isLive()) return std::nullopt;
    return isListenEventGranted ? HoldKeyFault::grantIsNotWorking : HoldKeyFault::notGranted;
}

}  // namespace corvane::EventTapCheck
