// Ranks the CPU shares of one window into the widget's breakdown and keeps it calm from one
// window to the next: lines near the leader keep their previous order, and a leftover line that
// once held hidden applications keeps the name "Everything else" until forgotten.
#pragma once

#include <cstddef>
#include <string>
#include <unordered_map>
#include <vector>

#include "System/CPUBreakdown.h"
#include "System/ProcessGroup.h"

namespace corvane {

struct CPUBreakdownRanker {
    std::vector<std::string> candidateOrder;  // ids of every candidate line of the last ranking, ranked
    std::vector<bool> heldApps;               // per fit: its leftover line has held hidden applications

    bool operator==(const CPUBreakdownRanker&) const = default;

    // The breakdown of one window's shares (percent per group) under the headline percent, with
    // four fits; remembers the order and the fits' leftover flags for the next window.
    CPUBreakdown rank(const PerGroup& shares, double headline);
    // The next ranking starts without memory.
    void forget();

    // The lines, a selection at a time: the line chosen from those within `hysteresis` of the
    // largest share is the one that precedes every other. A NaN share counts as the lowest; an
    // infinite one as itself.
    static std::vector<CPUBreakdown::Line> stableOrder(std::vector<CPUBreakdown::Line> lines,
                                                       const std::vector<std::string>& previous);
    // Whether `a` goes before `b`: lower place (an id without one after every placed id), then the
    // larger share, then the lower-cased group name (the leftover line's counts as empty), then
    // the id, in code-point order.
    static bool precedes(const CPUBreakdown::Line& a, const CPUBreakdown::Line& b,
                         const std::unordered_map<std::string, std::size_t>& place);
};

}  // namespace corvane
