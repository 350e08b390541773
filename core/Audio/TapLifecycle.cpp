/*
 * Counts consecutive checks that find the tap running while nothing plays, and answers start, stop
 * or hold; any other check resets the count.
 */
#include "Audio/TapLifecycle.h"

namespace corvane {

TapLifecycle::Action TapLifecycle::evaluate(const Facts& facts) {
    const auto [enabled, isPlaying, isRunning] = facts;
    if (enabled && !isPlaying && isRunning) {
        // With the limit at 3, the first two such checks hold and the third stops the tap and
        // resets the count.
        if (++missedReads >= missedReadsBeforeStopping) {
            missedReads = 0;
            return Action::stop;
        }
        return Action::hold;
    }
    missedReads = 0;
    if (!enabled) return isRunning ? Action::stop : Action::hold;
    return isPlaying && !isRunning ? Action::start : Action::hold;
}

}  // namespace corvane
