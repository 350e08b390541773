#include "System/CPUAttribution.h"

#include <vector>

#include "Foundation/Numeric.h"
#include "Foundation/Overloaded.h"
#include "System/FirstIndex.h"

namespace corvane::CPUAttribution {

namespace {

using Identity = ProcessRecord::Identity;

// What the later sweep knows of the processes that lived on: the time each heir's reaped count
// already held when its dead descendants were last seen, and the heirs whose reaped growth
// cannot be told apart from time counted before. Indexed like the later sweep's records.
struct Inheritance {
    std::vector<double> credit;
    std::vector<bool> untrusted;
};

// The later record of the nearest ancestor of `gone` (as the earlier sweep lists them) that lives
// on in the later sweep, within ProcessSweep::maximumAncestors; kNoEntry when there is none.
std::size_t heirOf(const ProcessRecord& gone, const ProcessSweep& old, const RecordsByPid& oldByPid,
                   const ProcessSweep& now, const RecordsByIdentity& nowById) {
    std::int32_t current = gone.identity.pid;
    std::int32_t parent = gone.parent;
    for (int step = 0; step < ProcessSweep::maximumAncestors; ++step) {
        if (parent == current) return kNoEntry;
        const std::size_t ancestorIndex = oldByPid.find(parent);
        if (ancestorIndex == kNoEntry) return kNoEntry;
        const ProcessRecord& ancestor = old.records[ancestorIndex];
        const std::size_t later = nowById.find(ancestor.identity);
        if (later != kNoEntry && !now.records[later].reading.isVanished()) return later;
        current = parent;
        parent = ancestor.parent;
    }
    return kNoEntry;
}

Inheritance inheritance(const ProcessSweep& old, const RecordsByIdentity& oldById, const RecordsByPid& oldByPid,
                        const ProcessSweep& now, const RecordsByIdentity& nowById) {
    Inheritance result{std::vector<double>(now.records.size(), 0.0), std::vector<bool>(now.records.size(), false)};
    std::size_t guess = 0;
    for (std::size_t i = 0; i < old.records.size(); ++i) {
        const ProcessRecord& record = old.records[i];
        if (!oldById.isFirst(i)) continue;  // a later duplicate of an identity
        const std::size_t later = nowById.find(record.identity, guess);
        if (later != kNoEntry) guess = later + 1;
        if (later != kNoEntry && !now.records[later].reading.isVanished()) continue;  // not gone
        const std::size_t heir = heirOf(record, old, oldByPid, now, nowById);
        if (heir == kNoEntry) continue;
        std::visit(Overloaded{[&](const ProcessRecord::Reading::Read& read) {
                                  if (!record.foldedIntoParent)
                                      result.credit[heir] += read.cpu.own + read.cpu.reapedAtEnd;
                              },
                              [&](const ProcessRecord::Reading::Unreadable&) { result.untrusted[heir] = true; },
                              [](const ProcessRecord::Reading::Vanished&) {}},
                   record.reading.value());
    }
    return result;
}

}  // namespace

Result attribute(const ProcessSweep& from, const ProcessSweep& to) {
    const double window = to.takenAt - from.takenAt;
    if (!(window > 0)) return Result{{}, 0};

    const RecordsByIdentity oldById = recordsByIdentity(from.records);
    const RecordsByPid oldByPid = recordsByPid(from.records);
    const RecordsByIdentity nowById = recordsByIdentity(to.records);

    const Inheritance inherited = inheritance(from, oldById, oldByPid, to, nowById);

    Result result{{}, window};
    std::size_t guess = 0;
    // Processes of one owner are often listed together: their entry is found once for the run.
    const ProcessGroup* lastGroup = nullptr;
    double* lastEntry = nullptr;
    for (std::size_t j = 0; j < to.records.size(); ++j) {
        const ProcessRecord& record = to.records[j];
        if (!nowById.isFirst(j)) continue;  // the identity's first record decided
        const ProcessCPU* cpu = record.reading.cpu();
        if (cpu == nullptr || !record.group) continue;
        double seconds = 0;
        const std::size_t before = oldById.find(record.identity, guess);
        if (before != kNoEntry) guess = before + 1;
        if (before == kNoEntry) {
            // New since the earlier sweep; one that started before it was missed by it.
            if (from.takenAt <= cpu->startedAt)
                seconds = Numeric::nonNegative(cpu->own) + Numeric::nonNegative(cpu->reaped);
        } else if (const ProcessCPU* earlier = from.records[before].reading.cpu()) {
            seconds = Numeric::nonNegative(cpu->own - earlier->own);
            if (!inherited.untrusted[j]) {
                seconds += Numeric::nonNegative(cpu->reaped - earlier->reapedAtEnd - inherited.credit[j]);
            }
        }
        if (!(seconds > 0)) continue;
        if (lastGroup == nullptr || !(*lastGroup == *record.group)) {
            lastGroup = &*record.group;
            lastEntry = &result.seconds[*record.group];  // stays valid: the table's entries never move
        }
        *lastEntry += seconds;
    }
    return result;
}

}  // namespace corvane::CPUAttribution
