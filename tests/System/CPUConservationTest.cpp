// A small simulated machine runs a process tree with known CPU use and takes sweeps of it the way
// the companion does; the attribution between each pair of sweeps must come to exactly the CPU
// time the processes used in that window, per group. Times are multiples of 1/8 second, so every
// sum is exact.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <set>
#include <vector>

#include "SweepSupport.h"
#include "System/CPUAttribution.h"

namespace corvane {
namespace {

using namespace corvane::testsupport;
using Identity = ProcessRecord::Identity;

class Machine {
public:
    struct Process {
        Identity identity;
        std::int32_t parent = 0;
        std::optional<ProcessGroup> group;
        double own = 0;
        double reaped = 0;
        double startedAt = 0;
        // CPU time spent since the last sweep read it, by the process itself and by ended
        // descendants whose time the system handed to it.
        double windowOwn = 0;
        double windowInherited = 0;
        bool unreadableNow = false;   // its times cannot be read in the next sweep
        bool unreadableLast = false;  // they could not be read in the last sweep
        bool seenLast = false;        // the last sweep listed it
        // It inherited, this window, the time of a process the last sweep could not read: its
        // reaped growth cannot be told apart from time counted before.
        bool untrusted = false;
    };

    Machine() { live_[1] = Process{{1, stamp_++}, 0, tool("launchd")}; }

    double now() const { return clock_; }
    bool isAlive(std::int32_t pid) const { return live_.contains(pid); }
    const std::map<std::int32_t, Process>& live() const { return live_; }

    std::int32_t spawn(std::int32_t parent, std::optional<ProcessGroup> group, std::optional<std::int32_t> pid = {}) {
        const std::int32_t chosen = pid.value_or(nextPid_++);
        EXPECT_FALSE(live_.contains(chosen));
        EXPECT_TRUE(live_.contains(parent));
        live_[chosen] = Process{{chosen, stamp_++}, parent, std::move(group), 0, 0, clock_};
        return chosen;
    }

    void run(std::int32_t pid, double seconds) {
        Process& p = live_.at(pid);
        p.own += seconds;
        p.windowOwn += seconds;
    }

    void advance(double seconds) { clock_ += seconds; }

    // The process ends: its whole time goes to its nearest living ancestor, which also adopts
    // its children.
    void exit(std::int32_t pid) {
        const Process ended = live_.at(pid);
        live_.erase(pid);
        std::int32_t heir = ended.parent;
        while (!live_.contains(heir)) heir = ancestors_.at(heir);
        Process& h = live_.at(heir);
        h.reaped += ended.own + ended.reaped;
        h.windowInherited += ended.windowOwn + ended.windowInherited;
        if ((ended.seenLast && ended.unreadableLast) || ended.untrusted) h.untrusted = true;
        for (auto& [childPid, child] : live_) {
            if (child.parent == pid) child.parent = heir;
        }
        ancestors_[pid] = heir;
    }

    // A process that will have ended between being listed and being read by the next sweep.
    void vanish(std::int32_t pid) {
        vanishing_.push_back(record(pid, live_.at(pid).parent, live_.at(pid).group, ProcessRecord::Reading::Vanished{},
                                    live_.at(pid).identity.started));
        exit(pid);
    }

    // A sweep now: every process read at once; then `endDuringSweep` end (in that order) and the
    // nearest living ancestor of each is read again. Gives the sweep and the CPU time per group
    // the window up to it must be attributed.
    std::pair<ProcessSweep, PerGroup> sweep(const std::vector<std::int32_t>& endDuringSweep = {}) {
        ProcessSweep result{clock_, {}};
        PerGroup expected;
        for (auto& [pid, p] : live_) {
            const bool comparable = !(p.seenLast && p.unreadableLast);
            if (p.unreadableNow) {
                result.records.push_back(
                    record(pid, p.parent, p.group, ProcessRecord::Reading::Unreadable{}, p.identity.started));
            } else {
                result.records.push_back(record(pid, p.parent, p.group,
                                                read(p.own, p.reaped, std::nullopt, p.startedAt), p.identity.started));
                const double counted = p.windowOwn + (p.untrusted ? 0 : p.windowInherited);
                if (comparable && p.group && counted > 0) expected[*p.group] += counted;
            }
            p.windowOwn = p.windowInherited = 0;
            p.untrusted = false;
            p.unreadableLast = p.unreadableNow;
            p.seenLast = true;
        }
        result.records.insert(result.records.end(), vanishing_.begin(), vanishing_.end());
        vanishing_.clear();

        std::unordered_set<std::int32_t> reRead;
        for (std::int32_t pid : endDuringSweep) exit(pid);
        for (std::int32_t pid : endDuringSweep) {
            std::int32_t heir = pid;
            while (!live_.contains(heir)) heir = ancestors_.at(heir);
            reRead.insert(heir);
        }
        std::unordered_set<Identity> alive;
        for (const auto& [pid, p] : live_) alive.insert(p.identity);
        for (ProcessRecord& r : result.records) {
            if (!reRead.contains(r.identity.pid) || !alive.contains(r.identity)) continue;
            if (auto* read = std::get_if<ProcessRecord::Reading::Read>(&r.reading.value())) {
                ProcessCPU cpu = read->cpu;
                cpu.reapedAtEnd = live_.at(r.identity.pid).reaped;
                r.reading = cpu;
            }
        }
        ProcessSweep::markFolded(result.records, alive, reRead);
        return {result, expected};
    }

    void setUnreadable(std::int32_t pid, bool unreadable) { live_.at(pid).unreadableNow = unreadable; }

private:
    std::map<std::int32_t, Process> live_;
    std::map<std::int32_t, std::int32_t> ancestors_;  // an ended process's heir at its end
    std::vector<ProcessRecord> vanishing_;
    double clock_ = 100;
    std::uint64_t stamp_ = 1;
    std::int32_t nextPid_ = 2;
};

void expectExactly(const PerGroup& attributed, const PerGroup& expected) {
    EXPECT_EQ(attributed.size(), expected.size());
    for (const auto& [group, seconds] : expected) {
        SCOPED_TRACE(group.key());
        const auto found = attributed.find(group);
        ASSERT_NE(found, attributed.end());
        EXPECT_EQ(found->second, seconds);
    }
}

PerGroup totalOf(std::initializer_list<std::pair<ProcessGroup, double>> entries) {
    PerGroup result;
    for (const auto& [group, seconds] : entries) result[group] += seconds;
    return result;
}

TEST(CPUConservationTest, PlainFoldedUnreadableAndChainedEndsAttributeExactlyTheTimeUsed) {
    Machine m;
    const std::int32_t terminal = m.spawn(1, app("Terminal"));
    const std::int32_t shell = m.spawn(terminal, tool("zsh"));
    const std::int32_t make = m.spawn(shell, tool("make"));
    const std::int32_t cc = m.spawn(make, tool("cc"));
    const std::int32_t ld = m.spawn(make, tool("ld"));
    const std::int32_t editor = m.spawn(1, app("Editor"));
    const std::int32_t helper = m.spawn(editor, app("Editor"));
    m.run(cc, 3);
    m.run(ld, 0.5);
    m.run(make, 1);
    m.run(helper, 2);
    m.advance(3);
    auto [first, ignored] = m.sweep();

    // Window 1: a plain end (ld), a chain ending bottom-up (cc, then make), a short-lived child
    // born and ended in the window, and an end during the sweep after being read (the helper).
    m.run(ld, 0.25);
    m.exit(ld);
    m.run(cc, 1.5);
    const std::int32_t as = m.spawn(cc, tool("as"));
    m.run(as, 0.75);
    m.exit(as);
    m.exit(cc);
    m.run(make, 0.125);
    m.exit(make);
    m.run(helper, 4);
    m.run(editor, 1);
    m.run(shell, 0.5);
    m.advance(3);
    auto [second, expected] = m.sweep({helper});
    expectExactly(expected, totalOf({{tool("zsh"), 0.5 + 0.25 + 1.5 + 0.75 + 0.125}, {app("Editor"), 5}}));
    expectExactly(CPUAttribution::attribute(first, second).seconds, expected);
    EXPECT_TRUE(std::any_of(second.records.begin(), second.records.end(),
                            [&](const ProcessRecord& r) { return r.identity.pid == helper && r.foldedIntoParent; }));

    // Window 2: the folded helper is not counted again; a process the sweep cannot read, and
    // another whose pid is reused at once.
    const std::int32_t sed = m.spawn(shell, tool("sed"));
    m.run(sed, 2);
    m.setUnreadable(sed, true);
    m.run(editor, 0.5);
    const std::int32_t grep = m.spawn(shell, tool("grep"));
    m.run(grep, 1);
    m.advance(3);
    auto [third, expected3] = m.sweep();
    expectExactly(CPUAttribution::attribute(second, third).seconds, expected3);
    m.run(grep, 1);
    m.exit(grep);
    const std::int32_t reused = m.spawn(terminal, tool("python"), grep);
    m.run(reused, 2.5);
    // The unreadable process ends: its heir's reaped growth cannot be told apart, so only the
    // shell's own time is attributed to it.
    m.run(sed, 1);
    m.exit(sed);
    m.run(shell, 0.375);
    m.advance(3);
    auto [fourth, expected4] = m.sweep();
    expectExactly(expected4, totalOf({{tool("zsh"), 0.375}, {tool("python"), 2.5}}));
    expectExactly(CPUAttribution::attribute(third, fourth).seconds, expected4);
}

TEST(CPUConservationTest, ARandomMachineConservesTimeOverManyWindows) {
    std::mt19937 random(20240611);
    auto chance = [&](double p) { return std::uniform_real_distribution<double>(0, 1)(random) < p; };
    auto eighths = [&](int most) { return std::uniform_int_distribution<int>(0, most)(random) / 8.0; };
    const std::vector<ProcessGroup> groups = {app("Terminal"), app("Editor"), app("Browser"),           tool("node"),
                                              tool("python"),  tool("cc"),    ProcessGroup::spotlight()};
    auto someGroup = [&]() -> std::optional<ProcessGroup> {
        const std::size_t pick = std::uniform_int_distribution<std::size_t>(0, groups.size())(random);
        if (pick == groups.size()) return std::nullopt;
        return groups[pick];
    };

    Machine m;
    std::map<std::int32_t, int> depth{{1, 0}};
    auto spawnUnder = [&](std::int32_t parent, std::optional<std::int32_t> pid = {}) {
        const std::int32_t child = m.spawn(parent, someGroup(), pid);
        depth[child] = depth[parent] + 1;
        return child;
    };
    auto livePids = [&] {
        std::vector<std::int32_t> pids;
        for (const auto& [pid, p] : m.live()) pids.push_back(pid);
        return pids;
    };
    // Ends a process and keeps the depth table true for the children it hands on.
    auto end = [&](std::int32_t pid) {
        m.exit(pid);
        for (const auto& [child, p] : m.live()) depth[child] = depth[p.parent] + 1;
    };

    for (int i = 0; i < 150; ++i) {
        const std::vector<std::int32_t> pids = livePids();
        const std::int32_t parent = pids[std::uniform_int_distribution<std::size_t>(0, pids.size() - 1)(random)];
        if (depth[parent] < 40) spawnUnder(parent);
    }
    auto previous = m.sweep().first;
    std::vector<std::int32_t> freedPids;

    for (int window = 0; window < 60; ++window) {
        SCOPED_TRACE(window);
        for (int step = 0; step < 4; ++step) {
            for (std::int32_t pid : livePids()) {
                if (chance(0.6)) m.run(pid, eighths(8));
            }
            for (std::int32_t pid : livePids()) {
                if (pid == 1 || !m.isAlive(pid)) continue;
                if (chance(0.03)) {
                    freedPids.push_back(pid);
                    end(pid);
                } else if (chance(0.03) && depth[pid] < 40) {
                    // A pid that just ended may come back as a new process.
                    std::optional<std::int32_t> reuse;
                    if (!freedPids.empty() && chance(0.3) && !m.isAlive(freedPids.back())) {
                        reuse = freedPids.back();
                        freedPids.pop_back();
                    }
                    const std::int32_t child = spawnUnder(pid, reuse);
                    m.run(child, eighths(4));
                    if (chance(0.3)) {
                        const std::int32_t grandchild = spawnUnder(child);
                        m.run(grandchild, eighths(4));
                        if (chance(0.5)) end(grandchild);
                    }
                    if (chance(0.3)) end(child);
                }
            }
            m.advance(0.75);
        }
        std::vector<std::int32_t> endDuringSweep;
        for (std::int32_t pid : livePids()) {
            if (pid == 1) continue;
            if (chance(0.02)) m.setUnreadable(pid, !m.live().at(pid).unreadableNow);
            if (chance(0.01)) {
                m.vanish(pid);
                for (const auto& [child, p] : m.live()) depth[child] = depth[p.parent] + 1;
                continue;
            }
            if (chance(0.03)) endDuringSweep.push_back(pid);
        }
        // Children end before their parents, as a parent that waits for them sees it.
        std::sort(endDuringSweep.begin(), endDuringSweep.end(),
                  [&](std::int32_t a, std::int32_t b) { return depth[a] > depth[b]; });
        auto [next, expected] = m.sweep(endDuringSweep);
        for (const auto& [child, p] : m.live()) depth[child] = depth[p.parent] + 1;
        expectExactly(CPUAttribution::attribute(previous, next).seconds, expected);
        previous = std::move(next);
    }
}

}  // namespace
}  // namespace corvane
