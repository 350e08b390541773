/*
 * Decides one dwell tick: the tick limit and the island's state end sampling first, then a missing
 * pointer, then a stopped or moving pointer.
 */
#include "Island/PeekDwell.h"

namespace corvane::PeekDwell {

Step step(const Facts& facts) {
    if (facts.tick >= maxTicks || facts.suppressed || facts.presentation != IslandPresentation::compact)
        return Step::abandon;
    if (!facts.pointerReported) return Step::abandon;
    return facts.pointerStopped ? Step::peek : Step::sample;
}

}  // namespace corvane::PeekDwell
