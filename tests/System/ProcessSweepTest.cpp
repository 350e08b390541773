#include <gtest/gtest.h>

#include <numeric>
#include <vector>

#include "SweepSupport.h"
#include "System/ProcessSweep.h"

namespace corvane {
namespace {

using namespace corvane::testsupport;
using Order = std::vector<std::size_t>;

struct OrderCase {
    const char* name;
    std::vector<std::int32_t> pids;
    std::vector<std::int32_t> parents;
    Order expected;
};

TEST(ProcessSweepTest, ReadingOrderPutsParentsBeforeChildren) {
    const OrderCase cases[] = {
        {"chain", {10, 11, 12}, {1, 10, 11}, {0, 1, 2}},
        {"child listed first", {12, 11, 10}, {11, 10, 1}, {2, 1, 0}},
        {"roots first, then breadth-first", {10, 20, 30, 40}, {1, 30, 1, 10}, {0, 2, 3, 1}},
        {"two-process cycle", {10, 11}, {11, 10}, {0, 1}},
        {"cycle with a descendant, after a root", {5, 10, 11, 12}, {0, 11, 10, 11}, {0, 1, 2, 3}},
        {"own parent is a root", {1, 2}, {1, 1}, {0, 1}},
        {"shorter parents list", {10, 11, 12}, {1, 10}, {0, 1}},
        {"shorter pids list", {10}, {1, 10, 11}, {0}},
        {"empty", {}, {}, {}},
        // A duplicate pid: its children hang under the first entry; the second is a child of the
        // first (its parent is the first) and placed once.
        {"duplicate pid", {10, 10, 11}, {1, 10, 10}, {0, 1, 2}},
        {"duplicate pid under another", {7, 10, 10, 11}, {10, 1, 3, 10}, {1, 2, 0, 3}},
        {"breadth before depth", {1, 2, 3, 4, 5}, {0, 1, 2, 1, 4}, {0, 1, 3, 2, 4}},
    };
    for (const OrderCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ProcessSweep::readingOrder(c.pids, c.parents), c.expected);
    }
}

TEST(ProcessSweepTest, ReadingOrderIsAlwaysAPermutation) {
    // A long chain listed children first, ring of cycles and self-parents mixed in.
    std::vector<std::int32_t> pids;
    std::vector<std::int32_t> parents;
    for (std::int32_t i = 0; i < 500; ++i) {
        pids.push_back(1000 - i);
        parents.push_back(i % 7 == 0 ? 1000 - i : (i % 11 == 0 ? 1000 - (i + 3) % 500 : 1000 - i - 1));
    }
    Order order = ProcessSweep::readingOrder(pids, parents);
    ASSERT_EQ(order.size(), pids.size());
    std::vector<std::size_t> sorted = order;
    std::sort(sorted.begin(), sorted.end());
    Order identity(pids.size());
    std::iota(identity.begin(), identity.end(), std::size_t{0});
    EXPECT_EQ(sorted, identity);
}

ProcessRecord::Identity id(std::int32_t pid, std::uint64_t started = 1) { return {pid, started}; }

TEST(ProcessSweepTest, MarkFoldedFlagsDeadRecordsBelowAReReadAncestor) {
    std::vector<ProcessRecord> records = {
        record(1, 0, tool("launchd"), read(1)),
        record(100, 1, app("Terminal"), read(5)),  // re-read at the end of the sweep
        record(200, 100, tool("make"), read(2)),   // ended during the sweep
        record(300, 200, tool("cc"), read(1)),     // ended below a parent that ended too
        record(400, 1, tool("zsh"), read(1)),      // alive, not re-read
        record(500, 400, tool("ls"), read(1)),     // ended below a living ancestor not re-read
        record(600, 100, tool("sed"), ProcessRecord::Reading::Unreadable{}),  // not read: untouched
        record(700, 700, tool("self"), read(1)),                              // its own parent
        record(800, 999, tool("orphan"), read(1)),                            // parent unlisted
        record(900, 100, tool("kept"), read(1), 1, true),                     // alive: the flag it has stays
        record(950, 1, tool("was"), read(1), 1, true),                        // dead, no re-read above: cleared
    };
    const std::unordered_set<ProcessRecord::Identity> alive = {id(1), id(100), id(400), id(900)};
    const std::unordered_set<std::int32_t> reRead = {100, 700};
    ProcessSweep::markFolded(records, alive, reRead);

    const std::vector<bool> expected = {false, false, true, true, false, false, false, true, false, true, false};
    ASSERT_EQ(records.size(), expected.size());
    for (std::size_t i = 0; i < records.size(); ++i) {
        SCOPED_TRACE(records[i].identity.pid);
        EXPECT_EQ(records[i].foldedIntoParent, expected[i]);
    }
}

TEST(ProcessSweepTest, MarkFoldedWalksAtMost64Parents) {
    ASSERT_EQ(ProcessSweep::maximumAncestors, 64);
    // A dead chain 2..N under a re-read process 1: records within 64 parents of it are folded.
    for (std::int32_t depth : {63, 64, 65, 200}) {
        SCOPED_TRACE(depth);
        std::vector<ProcessRecord> records = {record(1, 0, tool("root"), read(1))};
        for (std::int32_t pid = 2; pid <= depth + 1; ++pid) records.push_back(record(pid, pid - 1, tool("t"), read(1)));
        ProcessSweep::markFolded(records, {id(1)}, {1});
        // Record with pid p is p - 1 parents below the re-read root.
        for (const ProcessRecord& r : records) {
            if (r.identity.pid == 1) continue;
            EXPECT_EQ(r.foldedIntoParent, r.identity.pid - 1 <= 64) << r.identity.pid;
        }
    }
}

TEST(ProcessSweepTest, MarkFoldedEndsOnParentCyclesAndUsesTheFirstRecordOfAPid) {
    std::vector<ProcessRecord> records = {
        record(10, 11, tool("a"), read(1)),
        record(11, 10, tool("b"), read(1)),
        record(20, 1, tool("first"), read(1), 1),
        record(20, 30, tool("second"), read(1), 2),  // same pid, another incarnation
        record(21, 20, tool("child"), read(1)),
        record(30, 1, tool("re-read"), read(1)),
    };
    ProcessSweep::markFolded(records, {id(30)}, {30});
    EXPECT_FALSE(records[0].foldedIntoParent);
    EXPECT_FALSE(records[1].foldedIntoParent);
    EXPECT_FALSE(records[2].foldedIntoParent);
    EXPECT_TRUE(records[3].foldedIntoParent);   // its own parent is re-read
    EXPECT_FALSE(records[4].foldedIntoParent);  // its parent's pid leads to the first record, under 1
}

}  // namespace
}  // namespace corvane
