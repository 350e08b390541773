// CPU seconds per owner between two sweeps of the process table. Time of a process that ended
// between them is found in the reaped time of its nearest living ancestor (its heir), less what
// was already counted while it lived, so nothing is lost or counted twice.
#pragma once

#include "System/ProcessGroup.h"
#include "System/ProcessSweep.h"

namespace corvane::CPUAttribution {

struct Result {
    PerGroup seconds;   // CPU seconds each group spent in the window
    double window = 0;  // later takenAt minus earlier takenAt; 0 when not positive

    bool operator==(const Result&) const = default;
};

// Never fails: a window that is not positive gives no seconds; negative or NaN differences count
// as 0; a walk up the parents ends after ProcessSweep::maximumAncestors ancestors.
Result attribute(const ProcessSweep& from, const ProcessSweep& to);

}  // namespace corvane::CPUAttribution
