// One sweep of the process table as the caller took it, with the two rules that serve the caller
// while it takes one: the order to read processes in, and which processes that ended during the
// sweep are already inside an ancestor read again at its end.
#pragma once

#include <cstddef>
#include <cstdint>
#include <unordered_set>
#include <vector>

#include "System/ProcessRecord.h"

namespace corvane {

struct ProcessSweep {
    // The most ancestors any walk up a sweep's parent chain visits: a longer chain, or a cycle,
    // ends the walk without an answer.
    static constexpr int maximumAncestors = 64;

    double takenAt = 0;  // seconds, on the caller's clock
    std::vector<ProcessRecord> records;

    bool operator==(const ProcessSweep&) const = default;

    // The indices of the first min(pids, parents) entries in reading order: every root (a parent
    // not listed, or itself) in index order, then breadth-first the children of each placed entry
    // in index order, then whatever a parent cycle left out, in index order. Always a permutation.
    static std::vector<std::size_t> readingOrder(const std::vector<std::int32_t>& pids,
                                                 const std::vector<std::int32_t>& parents);

    // Sets `foldedIntoParent` on every record that was read, is not in `alive`, and has an
    // ancestor in `reRead` reached (within `maximumAncestors` steps) through ancestors that are
    // no longer alive.
    // Every other record keeps its flag.
    static void markFolded(std::vector<ProcessRecord>& records,
                           const std::unordered_set<ProcessRecord::Identity>& alive,
                           const std::unordered_set<std::int32_t>& reRead);
};

}  // namespace corvane
