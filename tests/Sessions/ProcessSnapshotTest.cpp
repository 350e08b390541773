/*
 * Checks ProcessSnapshot, a table of processes by pid built either from a lister's output or from
 * entries given directly. parse reads pid, ppid, tty and command columns line by line. ancestor
 * walks parent links upward, testing each ancestor. capture runs a lister and parses its output
 * only when it ends normally, and the last fixture adopts orphans so the test can see that a
 * lister that overruns is ended along with its children.
 */
#include <gtest/gtest.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <set>

#include "Foundation/FileSystem.h"
#include "Sessions/ProcessSnapshot.h"
#include "Support/TemporaryFolder.h"

namespace corvane {
namespace {

using Entry = ProcessSnapshot::Entry;

// The ps arguments: every process, the four columns, and "=" after each so that no header line is
// printed.
const std::vector<std::string> kPsArguments = {"-axo", "pid=,ppid=,tty=,command="};

TEST(ProcessSnapshot, ParsesTheListersColumns) {
    struct Row {
        std::string line;
        std::optional<Entry> entry;
    };
    const Row rows[] = {
        {"  123     1 ??       /usr/sbin/syslogd", Entry{123, 1, std::nullopt, "/usr/sbin/syslogd"}},
        {"456 123 ttys001 -zsh", Entry{456, 123, "/dev/ttys001", "-zsh"}},
        {"  7   2 ?        [kworker/0:1-events]", Entry{7, 2, std::nullopt, "[kworker/0:1-events]"}},
        // procps names a terminal outside /dev, found through the process's standard error, by its path.
        {"  8   1 /tmp/pts/0 sleep 60", Entry{8, 1, "/tmp/pts/0", "sleep 60"}},
        {"900 899 pts/3    node  /usr/local/bin/claude  --resume ",
         Entry{900, 899, "/dev/pts/3", "node  /usr/local/bin/claude  --resume "}},
        {"+12 1 ? x", Entry{12, 1, std::nullopt, "x"}},
        {"-5 -1 ? x", Entry{-5, -1, std::nullopt, "x"}},
        {"2147483647 -2147483648 ? x", Entry{INT32_MAX, INT32_MIN, std::nullopt, "x"}},
        {"1 0 ?   ", Entry{1, 0, std::nullopt, ""}},
        {"1 0 ? \t", Entry{1, 0, std::nullopt, "\t"}},
        {"123 1 ??", std::nullopt},
        {"123 1 ?? ", std::nullopt},
        {"12a 1 ?? x", std::nullopt},
        {"12 1a ?? x", std::nullopt},
        {"2147483648 1 ? x", std::nullopt},
        {"+ 1 ? x", std::nullopt},
        {"+-1 1 ? x", std::nullopt},
        {"\t1 0 ? x", std::nullopt},
        {"  PID  PPID TT       COMMAND", std::nullopt},
        {"", std::nullopt},
        {"   ", std::nullopt},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE("\"" + row.line + "\"");
        const ProcessSnapshot snapshot = ProcessSnapshot::parse(row.line);
        if (row.entry) {
            ASSERT_EQ(snapshot.byPID.size(), 1u);
            EXPECT_EQ(snapshot.entry(row.entry->pid), row.entry);
        } else {
            EXPECT_TRUE(snapshot.byPID.empty());
        }
    }
}

// Each break in the text, not only a line feed, ends a line, giving seven lines for six pids. The
// last line's pid 2 replaces the earlier entry for 2.
TEST(ProcessSnapshot, EveryLineBreakEndsALineAndTheLaterDuplicateWins) {
    const std::string text =
        "1 0 ? /sbin/init\r\n2 0 ? [kthreadd]\u0085"
        "3 2 ? a\u2028"
        "4 2 ? b\u2029"
        "5 2 ? c\x0b"
        "6 2 ? d\x0c"
        "2 1 pts/0 bash\n";
    const ProcessSnapshot snapshot = ProcessSnapshot::parse(text);
    EXPECT_EQ(snapshot.byPID.size(), 6u);
    EXPECT_EQ(snapshot.entry(1)->command, "/sbin/init");
    EXPECT_EQ(snapshot.entry(2), (Entry{2, 1, "/dev/pts/0", "bash"}));
    EXPECT_EQ(snapshot.entry(3)->command, "a");
    EXPECT_EQ(snapshot.entry(6)->command, "d");
    EXPECT_EQ(snapshot.entry(7), std::nullopt);
}

// Blank lines, a line of spaces, a line with no columns and one without a command are skipped
// without ending the parse. A 2 MiB command is kept whole, and only 1, 99, 3 and 4 make entries.
TEST(ProcessSnapshot, OddTablesParseWithoutFailing) {
    std::string text = "1 0 ? /sbin/init\n\n\n";
    text += "99 1 ? " + std::string(2 * 1024 * 1024, 'x') + "\n";
    text += std::string(100000, ' ') + "\n";
    text += "nonsense\n2 0 ?\n3 2 ? [ksoftirqd/0]\n";
    text += std::string("4 1 ? caf\xEF\xBF\xBD\n");
    const ProcessSnapshot snapshot = ProcessSnapshot::parse(text);
    EXPECT_EQ(snapshot.byPID.size(), 4u);
    EXPECT_EQ(snapshot.entry(99)->command.size(), 2u * 1024 * 1024);
    EXPECT_EQ(snapshot.entry(3)->command, "[ksoftirqd/0]");
    EXPECT_EQ(snapshot.entry(4)->command, "caf\xEF\xBF\xBD");
}

// Building from entries also lets the later of two entries with the same pid win.
TEST(ProcessSnapshot, LaterEntryReplacesEarlierWithTheSameID) {
    const ProcessSnapshot snapshot({Entry{5, 1, std::nullopt, "old"}, Entry{5, 2, "/dev/ttys000", "new"}});
    EXPECT_EQ(snapshot.byPID.size(), 1u);
    EXPECT_EQ(snapshot.entry(5)->command, "new");
}

// launchd/init (1) → terminal (10) → shell (20) → agent (30) → hook tool (40).
ProcessSnapshot chain() {
    return ProcessSnapshot({Entry{1, 0, std::nullopt, "/sbin/launchd"}, Entry{10, 1, std::nullopt, "Terminal"},
                            Entry{20, 10, "/dev/ttys001", "-zsh"}, Entry{30, 20, "/dev/ttys001", "claude"},
                            Entry{40, 30, std::nullopt, "corvane-hook --event Stop"}});
}

// ancestor starts at the parent and calls the test once per step, stopping at the first match.
// Finding the agent tests only 30, finding the shell tests 30 then 20, and with one step the shell
// is out of reach. The last walk stops before process 1 and never offers 40 itself.
TEST(ProcessSnapshot, AncestorWalksUpFromTheParent) {
    const ProcessSnapshot snapshot = chain();
    std::vector<std::int32_t> tested;
    auto test = [&](const Entry& e) {
        tested.push_back(e.pid);
        return e.command == "claude";
    };
    EXPECT_EQ(snapshot.ancestor(40, 8, test), snapshot.entry(30));
    EXPECT_EQ(tested, std::vector<std::int32_t>{30});

    tested.clear();
    auto shell = [&](const Entry& e) {
        tested.push_back(e.pid);
        return e.command == "-zsh";
    };
    EXPECT_EQ(snapshot.ancestor(40, 8, shell), snapshot.entry(20));
    EXPECT_EQ(tested, (std::vector<std::int32_t>{30, 20}));

    tested.clear();
    EXPECT_EQ(snapshot.ancestor(40, 1, shell), std::nullopt);
    EXPECT_EQ(tested, std::vector<std::int32_t>{30});

    // The process itself is never tested; process 1 is never tested.
    tested.clear();
    auto anything = [&](const Entry& e) {
        tested.push_back(e.pid);
        return e.pid == 40 || e.pid == 1;
    };
    EXPECT_EQ(snapshot.ancestor(40, 8, anything), std::nullopt);
    EXPECT_EQ(tested, (std::vector<std::int32_t>{30, 20, 10}));
}

// Zero or negative steps, a parent that is process 1, and an unknown pid all return nothing
// without calling the test.
TEST(ProcessSnapshot, AncestorEdges) {
    const ProcessSnapshot snapshot = chain();
    int calls = 0;
    auto counting = [&](const Entry&) {
        ++calls;
        return true;
    };
    EXPECT_EQ(snapshot.ancestor(40, 0, counting), std::nullopt);
    EXPECT_EQ(snapshot.ancestor(40, -3, counting), std::nullopt);
    EXPECT_EQ(snapshot.ancestor(10, 8, counting), std::nullopt);  // its parent is 1
    EXPECT_EQ(snapshot.ancestor(77, 8, counting), std::nullopt);  // no entry
    EXPECT_EQ(calls, 0);

    // A gap in the chain ends the walk.
    const ProcessSnapshot gap({Entry{40, 30, std::nullopt, "hook"}, Entry{20, 10, std::nullopt, "claude"}});
    // 40's parent 30 has no entry, so the walk stops before testing anything.
    EXPECT_EQ(gap.ancestor(40, 8, counting), std::nullopt);
    EXPECT_EQ(calls, 0);

    // A process that names itself as its parent is tested on each remaining step.
    const ProcessSnapshot loop({Entry{5, 6, std::nullopt, "hook"}, Entry{6, 6, std::nullopt, "loop"}});
    auto never = [&](const Entry&) {
        ++calls;
        return false;
    };
    // Process 6 is its own parent, so each of the 8 steps tests it again; only the step count
    // bounds the walk.
    EXPECT_EQ(loop.ancestor(5, 8, never), std::nullopt);
    EXPECT_EQ(calls, 8);
}

// Runs the real ps; this test process must appear with its real parent and a command naming the
// test binary.
TEST(ProcessSnapshot, CaptureReadsTheRealProcessTable) {
    const auto snapshot = ProcessSnapshot::capture(5, "/bin/ps", kPsArguments);
    ASSERT_TRUE(snapshot.has_value());
    const auto self = snapshot->entry(static_cast<std::int32_t>(::getpid()));
    ASSERT_TRUE(self.has_value());
    EXPECT_EQ(self->ppid, static_cast<std::int32_t>(::getppid()));
    EXPECT_NE(self->command.find("SessionsTests"), std::string::npos);

    // Every step up from this process is in the table, up to the first process.
    std::set<std::int32_t> seen;
    std::int32_t pid = self->pid;
    // The seen set ends the walk if a pid repeats, so a loop in the table cannot hang the test.
    while (pid > 1 && seen.insert(pid).second) {
        const auto entry = snapshot->entry(pid);
        ASSERT_TRUE(entry.has_value()) << "no entry for " << pid;
        pid = entry->ppid;
    }
    // The parent is the first ancestor tested, so it must be found whenever it is not process 1,
    // which ancestor never tests.
    const auto parent = snapshot->ancestor(self->pid, 8, [](const Entry& e) { return e.pid == ::getppid(); });
    if (::getppid() > 1) {
        ASSERT_TRUE(parent.has_value());
        EXPECT_EQ(parent->pid, static_cast<std::int32_t>(::getppid()));
    }
}

// A missing program, a nonzero exit and death by a signal each give nothing, even though the last
// two already printed a valid line.
TEST(ProcessSnapshot, CaptureGivesNothingForAFailedLister) {
    EXPECT_EQ(ProcessSnapshot::capture(5, "/nonexistent/ps", kPsArguments), std::nullopt);
    EXPECT_EQ(ProcessSnapshot::capture(5, "/bin/sh", {"-c", "echo '1 0 ? /sbin/init'; exit 1"}), std::nullopt);
    EXPECT_EQ(ProcessSnapshot::capture(5, "/bin/sh", {"-c", "echo '1 0 ? /sbin/init'; kill -TERM $$"}), std::nullopt);
}

TEST(ProcessSnapshot, CaptureReplacesInvalidBytes) {
    // The printf escapes write bytes that are not UTF-8; each such byte becomes one replacement
    // character in the command.
    const auto snapshot =
        ProcessSnapshot::capture(5, "/bin/sh", {"-c", "printf '7 1 ? caf\\351\\n8 1 ? \\377\\376 9\\n'"});
    ASSERT_TRUE(snapshot.has_value());
    EXPECT_EQ(snapshot->entry(7)->command, "caf\xEF\xBF\xBD");
    EXPECT_EQ(snapshot->entry(8)->command, "\xEF\xBF\xBD\xEF\xBF\xBD 9");
}

// Orphans of the lister are handed to this process, so the test learns how they ended.
class ProcessSnapshotTimeout : public ::testing::Test {
protected:
    void SetUp() override {
        // As a subreaper, this process inherits the lister's orphaned children, so the test can
        // wait for them; where prctl refuses, the test is skipped.
        if (::prctl(PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0) != 0) GTEST_SKIP() << "cannot adopt orphans here";
    }
    // Turned off again so that later tests in this process do not adopt orphans.
    void TearDown() override { ::prctl(PR_SET_CHILD_SUBREAPER, 0, 0, 0, 0); }
};

// The script prints a valid table and then waits on its sleep child indefinitely. With a limit of
// 1, capture must give nothing, and the sleep, whose pid the script wrote to a file, must have
// ended too.
TEST_F(ProcessSnapshotTimeout, SlowListerAndItsChildrenAreEnded) {
    TemporaryFolder folder;
    const std::string pidFile = folder.file("grandchild.pid");
    // Prints a table, then never ends, with a child of its own that would outlive it.
    const std::string script = "echo '1 0 ? /sbin/init'; sleep 3600 & echo $! > '" + pidFile + "'; wait";
    const auto snapshot = ProcessSnapshot::capture(1, "/bin/sh", {"-c", script});
    EXPECT_EQ(snapshot, std::nullopt);

    // The pid file exists only if the script got as far as starting the sleep.
    const auto text = FileSystem::readFile(pidFile);
    ASSERT_TRUE(text.has_value());
    const pid_t grandchild = static_cast<pid_t>(std::stol(*text));
    int status = 0;
    pid_t waited;
    // waitpid is retried when a signal interrupts it.
    do {
        waited = ::waitpid(grandchild, &status, 0);
    } while (waited < 0 && errno == EINTR);
    // Reaped here as a signalled orphan, or already gone with its group.
    if (waited == grandchild) {
        EXPECT_TRUE(WIFSIGNALED(status));
    } else {
        EXPECT_EQ(errno, ECHILD);
    }
    // kill with signal 0 sends nothing and only checks existence; -1 shows no such process
    // remains.
    EXPECT_EQ(::kill(grandchild, 0), -1);
}

}  // namespace
}  // namespace corvane
