// Turns readings taken at uneven spacing into the fixed columns of a SystemTrace: each column is
// the time-weighted mean of at least `SystemTrace::column` seconds of readings.
#pragma once

#include <optional>

#include "System/SystemTrace.h"

namespace corvane {

struct SystemTraceRecorder {
    static constexpr double maximumSpacing = 12;  // a longer gap starts the history afresh

    SystemTrace trace;
    double pendingWeighted = 0;  // sum of reading x seconds for the column being filled
    double pendingSeconds = 0;   // seconds gathered for it

    bool operator==(const SystemTraceRecorder&) const = default;

    // One reading and the seconds since the previous one (nothing for a first reading). A spacing
    // that is absent, NaN, negative or above `maximumSpacing` empties the history and drops the
    // reading; a spacing of 0 changes nothing.
    void record(double value, std::optional<double> spacing);
    void forget();
};

}  // namespace corvane
