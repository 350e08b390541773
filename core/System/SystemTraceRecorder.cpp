/*
 * Gathers readings weighted by their spacing until a column's worth of seconds has built up, then
 * appends their mean to the trace. forget() clears both the trace and the pending sums.
 */
#include "System/SystemTraceRecorder.h"

#include "System/Percent.h"

namespace corvane {

void SystemTraceRecorder::record(double value, std::optional<double> spacing) {
    // The negated comparison also rejects NaN.
    if (!spacing || !(*spacing >= 0) || *spacing > maximumSpacing) {
        forget();
        return;
    }
    if (*spacing == 0) return;
    pendingWeighted += clampedPercent(value) * *spacing;
    pendingSeconds += *spacing;
    // Readings of 50 over 3 s and 80 over 4 s give 470 / 7 ≈ 67.1. All 7 seconds go into this
    // column, and the next column starts from zero.
    if (pendingSeconds >= SystemTrace::column) {
        trace.append(pendingWeighted / pendingSeconds);
        pendingWeighted = 0;
        pendingSeconds = 0;
    }
}

void SystemTraceRecorder::forget() {
    trace = SystemTrace();
    pendingWeighted = 0;
    pendingSeconds = 0;
}

}  // namespace corvane
