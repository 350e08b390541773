/*
 * Orders a sweep's reads so parents come before their children, and afterwards marks the ended
 * records whose CPU time an ancestor's re-read already holds. readingOrder builds a child list for
 * each entry and walks it breadth-first from the roots. markFolded indexes the records by pid and
 * walks each ended, read record up its parent chain through isInsideAReRead.
 */
#include "System/ProcessSweep.h"

#include <algorithm>

#include "System/FirstIndex.h"

namespace corvane {

namespace {

// Whether a record that ended during the sweep sits below an ancestor read again at its end,
// through ancestors that ended as well.
bool isInsideAReRead(const ProcessRecord& record, const std::vector<ProcessRecord>& records, const RecordsByPid& byPid,
                     const std::unordered_set<ProcessRecord::Identity>& alive,
                     const std::unordered_set<std::int32_t>& reRead) {
    std::int32_t current = record.identity.pid;
    std::int32_t parent = record.parent;
    for (int step = 0; step < ProcessSweep::maximumAncestors; ++step) {
        // The re-read set is checked before the pid lookup, so an ancestor counts even when no
        // record lists it. The walk continues only through ancestors that also ended.
        if (reRead.contains(parent)) return true;
        if (parent == current) return false;
        const std::size_t parentIndex = byPid.find(parent);
        if (parentIndex == kNoEntry) return false;
        const ProcessRecord& parentRecord = records[parentIndex];
        if (alive.contains(parentRecord.identity)) return false;
        current = parent;
        parent = parentRecord.parent;
    }
    return false;
}

}  // namespace

std::vector<std::size_t> ProcessSweep::readingOrder(const std::vector<std::int32_t>& pids,
                                                    const std::vector<std::int32_t>& parents) {
    // Entries beyond the shorter list are ignored, so lists of different lengths never index out
    // of range.
    const std::size_t n = std::min(pids.size(), parents.size());
    const FirstIndex byPid(n, [&pids](std::size_t i) { return pids[i]; });

    // Each entry's parent entry (kNoEntry for a root), then the children of every entry in index
    // order, laid out one after another (childStart[p] .. childStart[p + 1]).
    std::vector<std::size_t> parentOf(n);
    std::vector<std::size_t> childStart(n + 1, 0);
    for (std::size_t i = 0; i < n; ++i) {
        const std::size_t p = byPid.find(parents[i]);
        // An entry whose parent resolves to itself, or to no listed entry, is a root. For example,
        // pids [1, 5, 7] with parents [1, 1, 5] give parentOf [none, 0, 1].
        parentOf[i] = p == i ? kNoEntry : p;
        if (parentOf[i] != kNoEntry) ++childStart[parentOf[i] + 1];
    }
    // The prefix sum turns child counts into start offsets: for the example, [0, 1, 1, 0] becomes
    // [0, 1, 2, 2].
    for (std::size_t p = 0; p < n; ++p) childStart[p + 1] += childStart[p];
    std::vector<std::size_t> children(childStart[n]);
    std::vector<std::size_t> filled(childStart.begin(), childStart.end() - 1);
    for (std::size_t i = 0; i < n; ++i) {
        if (parentOf[i] != kNoEntry) children[filled[parentOf[i]]++] = i;
    }

    std::vector<std::size_t> order;
    order.reserve(n);
    std::vector<unsigned char> placed(n, 0);
    for (std::size_t i = 0; i < n; ++i) {
        if (parentOf[i] == kNoEntry) {
            order.push_back(i);
            placed[i] = 1;
        }
    }
    // `order` grows while it is walked, so it serves as the breadth-first queue itself. `placed`
    // keeps any index from being added twice.
    for (std::size_t next = 0; next < order.size(); ++next) {
        const std::size_t p = order[next];
        for (std::size_t c = childStart[p]; c < childStart[p + 1]; ++c) {
            if (!placed[children[c]]) {
                placed[children[c]] = 1;
                order.push_back(children[c]);
            }
        }
    }
    // Entries on a parent cycle are never reached from a root; appending them keeps the result a
    // permutation.
    for (std::size_t i = 0; i < n; ++i) {
        if (!placed[i]) order.push_back(i);
    }
    return order;
}

void ProcessSweep::markFolded(std::vector<ProcessRecord>& records,
                              const std::unordered_set<ProcessRecord::Identity>& alive,
                              const std::unordered_set<std::int32_t>& reRead) {
    const RecordsByPid byPid = recordsByPid(records);
    for (ProcessRecord& record : records) {
        // Only records that were read and are no longer alive are examined.
        if (record.reading.cpu() == nullptr || alive.contains(record.identity)) continue;
        record.foldedIntoParent = isInsideAReRead(record, records, byPid, alive, reRead);
    }
}

}  // namespace corvane
