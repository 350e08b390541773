// The watch on the agent above the hook tool, on real process trees the test forks: an agent,
// the shell it may run the tool from, and, in the tool's place, a watcher that waits in the
// socket client's wait for an answer that never comes.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "Bridge/ParentWatch.h"
#include "Foundation/SystemCall.h"
#include "Sessions/LinuxProcessTable.h"
#include "Support/BoundedRead.h"
#include "Support/SubreaperScope.h"
#include "Support/TemporaryFolder.h"
#include "Transport/TransportTestSupport.h"
#include "Transport/UnixSocketClient.h"

namespace corvane {
namespace {

using Arguments = std::vector<std::string>;

TEST(ParentWatchTest, AShellRunOnlyForACommandIsKnownByItsNameAndItsDashC) {
    struct Case {
        Arguments arguments;
        bool expected;
    };
    const std::vector<Case> cases = {
        {{"/bin/sh", "-c", "'/home/dev/.corvane/bin/corvane-hook' --source claude-code --event PreToolUse"}, true},
        {{"sh", "-c", "x"}, true},
        {{"/usr/bin/bash", "-lc", "x"}, true},
        {{"-bash", "-c", "x"}, true},
        {{"/bin/zsh", "-e", "-c", "x"}, true},
        {{"bash", "--norc", "-c", "x"}, true},
        {{"bash", "-o", "pipefail", "-c", "x"}, true},
        {{"bash"}, false},
        {{"-bash"}, false},
        {{"/bin/sh", "script.sh", "-c"}, false},
        {{"/bin/sh", "--", "-c", "x"}, false},
        {{"/bin/sh", "-e", "script.sh"}, false},
        {{"sh", "+c", "x"}, false},
        {{"/home/dev/agents/claude", "-c", "x"}, false},
        {{"node", "/usr/local/bin/claude", "-c"}, false},
        {{"/bin/shell", "-c", "x"}, false},
        {{""}, false},
        {{}, false},
    };
    for (const Case& c : cases) {
        std::string shown;
        for (const std::string& argument : c.arguments) shown += "[" + argument + "]";
        SCOPED_TRACE(shown);
        EXPECT_EQ(ParentWatch::isCommandShell(c.arguments), c.expected);
    }
}

// What the tool knew as it began comes from the table of processes it read then: its parent's
// parent, and whether the agent it was named was one of its ancestors, as far up as the agent is
// looked for.
TEST(ParentWatchTest, TheStartIsWhatTheToolsProcessTableShowedAsItBegan) {
    // The tool 1000, below a chain of ancestors 1001, 1002, … 1011, below process 1.
    std::vector<ProcessSnapshot::Entry> entries{{.pid = 1, .ppid = 0, .command = "/sbin/init"}};
    for (std::int32_t pid = 1000; pid <= 1011; ++pid) {
        entries.push_back({.pid = pid, .ppid = pid == 1011 ? 1 : pid + 1, .command = "p"});
    }
    entries.push_back({.pid = 2000, .ppid = 1003, .command = "another branch"});
    const ProcessSnapshot table(entries);
    const std::int32_t farthest = 1000 + ParentWatch::maxAgentHops;
    struct Case {
        const char* name;
        std::optional<ProcessSnapshot> processes;
        std::optional<std::int32_t> agent;
        ParentWatch::Start expected;
    };
    const std::vector<Case> cases = {
        {"the parent", table, 1001, {1001, 1002, 1001, true}},
        {"an ancestor", table, 1005, {1001, 1002, 1005, true}},
        {"the farthest ancestor looked at", table, farthest, {1001, 1002, farthest, true}},
        {"an ancestor farther up", table, farthest + 1, {1001, 1002, farthest + 1, false}},
        {"the tool itself", table, 1000, {1001, 1002, 1000, false}},
        {"a process on another branch", table, 2000, {1001, 1002, 2000, false}},
        {"no process in the table", table, 4242, {1001, 1002, 4242, false}},
        {"no agent named", table, std::nullopt, {1001, 1002, std::nullopt, false}},
        {"no table", std::nullopt, 1005, {1001, std::nullopt, 1005, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ParentWatch::Start start = ParentWatch::Start::seen(1000, 1001, c.processes, c.agent);
        EXPECT_EQ(start.parent, c.expected.parent);
        EXPECT_EQ(start.parentsParent, c.expected.parentsParent);
        EXPECT_EQ(start.agent, c.expected.agent);
        EXPECT_EQ(start.agentWasAncestor, c.expected.agentWasAncestor);
        EXPECT_EQ(start.self, 1000);
    }
}

// The real system, but for a kernel that may give no process descriptors and one process that
// may be taken for a shell running a command.
class TestSystem final : public ParentWatch::System {
public:
    TestSystem(bool descriptors, pid_t shell) : descriptors_(descriptors), shell_(shell) {}
    std::int32_t parentID() const override { return real().parentID(); }
    Descriptor openDescriptor(std::int32_t pid) const override {
        if (descriptors_) return real().openDescriptor(pid);
        errno = ENOSYS;
        return Descriptor();
    }
    std::optional<std::int32_t> parentOf(std::int32_t pid) const override { return real().parentOf(pid); }
    std::optional<std::vector<std::string>> arguments(std::int32_t pid) const override {
        if (pid == shell_) return Arguments{"/bin/sh", "-c", "corvane-hook --source claude-code --event PreToolUse"};
        return real().arguments(pid);
    }
    std::optional<Membership> membership(std::int32_t pid) const override { return real().membership(pid); }

private:
    bool descriptors_;
    pid_t shell_;
};

// A table of processes in place of the system's: each process's parent, process group and
// session, whether it is a shell run only for a command, and whether it lives, has ended but is
// not yet reaped, or is gone. A process descriptor is the read end of a pipe whose write end the
// table keeps open while the process lives; without descriptors the kernel gives none.
class ProcessTable final : public ParentWatch::System {
public:
    enum class State { live, ended, gone };
    struct Process {
        std::int32_t pid;
        std::int32_t parent;
        std::int32_t group;
        std::int32_t session;
        bool commandShell = false;
        State state = State::live;
    };

    ProcessTable(std::int32_t self, std::vector<Process> processes, bool descriptors, bool memberships)
        : self_(self), processes_(std::move(processes)), descriptors_(descriptors), memberships_(memberships) {
        for (const Process& process : processes_) {
            int ends[2];
            if (::pipe2(ends, O_CLOEXEC) != 0) throw std::runtime_error("pipe2 failed");
            readEnds_.emplace_back(ends[0]);
            writeEnds_.emplace_back(process.state == State::live ? ends[1] : -1);
            if (process.state != State::live) ::close(ends[1]);
        }
    }

    std::int32_t parentID() const override { return find(self_)->parent; }
    Descriptor openDescriptor(std::int32_t pid) const override {
        const Process* process = find(pid);
        if (!descriptors_ || !process) {
            errno = descriptors_ ? ESRCH : ENOSYS;
            return Descriptor();
        }
        return Descriptor(::fcntl(readEnds_[index(pid)].get(), F_DUPFD_CLOEXEC, 0));
    }
    std::optional<std::int32_t> parentOf(std::int32_t pid) const override {
        const Process* process = find(pid);
        return process ? std::optional(process->parent) : std::nullopt;
    }
    std::optional<Arguments> arguments(std::int32_t pid) const override {
        const Process* process = find(pid);
        if (!process) return std::nullopt;
        if (process->commandShell) return Arguments{"/bin/sh", "-c", "corvane-hook --event PreToolUse"};
        return Arguments{"/usr/bin/node", "/usr/lib/node_modules/agent/cli.js"};
    }
    std::optional<Membership> membership(std::int32_t pid) const override {
        const Process* process = find(pid);
        if (!memberships_ || !process) return std::nullopt;
        return Membership{.group = process->group, .session = process->session};
    }

private:
    // The process that has this id, live or ended; none once it is gone.
    const Process* find(std::int32_t pid) const {
        for (const Process& process : processes_) {
            if (process.pid == pid && process.state != State::gone) return &process;
        }
        return nullptr;
    }
    std::size_t index(std::int32_t pid) const { return static_cast<std::size_t>(find(pid) - processes_.data()); }

    std::int32_t self_;
    std::vector<Process> processes_;
    bool descriptors_;
    bool memberships_;
    std::vector<Descriptor> readEnds_;
    std::vector<Descriptor> writeEnds_;
};

// The agent 500 names itself, and is none of the tool's ancestors as the tool begins: it has
// ended already, or the id is stale. The wait ends at once only when no process has that id (or
// the one that has it has ended) and the first process below the agent, the tool 100 or the
// command shell 200 it runs under, was handed to its parent rather than started by it: it is in
// the process group the agent made and its parent is not; it is in a session it did not make and
// its parent in another; its parent is process 1 and shares neither group nor session with it; or
// it leads a session of its own and no process the relay recognises as the agent's is above the
// tool. A process's parent starts it in its own group and session, or in a group or session of the
// process's own making: a stale id under a live agent, which started the process, never ends the
// wait.
TEST(ParentWatchTest, ANamedAgentGoneAsTheToolBeganEndsTheWaitOnlyWhereTheToolWasHandedOver) {
    using State = ProcessTable::State;
    using Process = ProcessTable::Process;
    constexpr std::int32_t agent = 500;
    struct Case {
        const char* name;
        std::vector<Process> processes;  // besides the init process 1 (group 0, session 0)
        bool gone;
        State agentState = State::gone;
        bool descriptors = true;
        bool memberships = true;
        // The process above the tool the agent's relay recognised as the agent's, if any.
        std::optional<std::int32_t> recognised = std::nullopt;
    };
    // A reaper of orphans (a subreaper) in the agent's terminal's session 40, and one in a session
    // of its own.
    const Process reaperInSession{30, 1, 30, 40};
    const Process reaperApart{31, 1, 31, 31};
    const std::vector<Case> cases = {
        {"the tool, in the agent's group, handed to a reaper of its own session",
         {reaperInSession, {100, 30, agent, 40}},
         true},
        {"the shell, in the agent's group, handed to a reaper of its own session",
         {reaperInSession, {200, 30, agent, 40, true}, {100, 200, agent, 40}},
         true},
        {"the same, the agent ended but not yet reaped",
         {reaperInSession, {200, 30, agent, 40, true}, {100, 200, agent, 40}},
         true,
         State::ended},
        {"the same, by the ids alone",
         {reaperInSession, {200, 30, agent, 40, true}, {100, 200, agent, 40}},
         true,
         State::gone,
         false},
        {"the shell, in its terminal's session, handed to a reaper of another session",
         {reaperApart, {200, 31, 60, 40, true}, {100, 200, 60, 40}},
         true},
        {"the shell, in its terminal's session, handed to process 1",
         {{200, 1, 60, 40, true}, {100, 200, 60, 40}},
         true},
        {"the shell, in a session of its own, handed to process 1",
         {{200, 1, 200, 200, true}, {100, 200, 200, 200}},
         true},
        {"the tool, in a session of its own, handed to process 1", {{100, 1, 100, 100}}, true},
        // As Claude Code starts each hook's shell.
        {"the shell, in a session of its own, handed to a reaper, no agent above",
         {reaperInSession, {200, 30, 200, 200, true}, {100, 200, 200, 200}},
         true},

        {"a live agent started the shell", {{300, 20, 300, 40}, {200, 300, 300, 40, true}, {100, 200, 300, 40}}, false},
        {"a live agent in the group the named process made started the shell",
         {{300, 20, agent, 40}, {200, 300, agent, 40, true}, {100, 200, agent, 40}},
         false},
        {"a live agent started the shell in a group of its own",
         {{300, 20, 300, 40}, {200, 300, 200, 40, true}, {100, 200, 200, 40}},
         false},
        {"a live agent started the shell in a session of its own",
         {{300, 20, 300, 40}, {200, 300, 200, 200, true}, {100, 200, 200, 200}},
         false,
         State::gone,
         true,
         true,
         300},
        {"a live agent started the tool", {{300, 20, 300, 40}, {100, 300, 300, 40}}, false},
        {"a live agent in the group the named process made started the tool",
         {{300, 20, agent, 40}, {100, 300, agent, 40}},
         false},
        {"a live agent, a script between it and the tool",
         {{300, 20, 300, 40}, {250, 300, 300, 40}, {100, 250, 300, 40}},
         false},
        {"process 1 started the shell in its own group and session",
         {{1, 0, 1, 1}, {200, 1, 1, 1, true}, {100, 200, 1, 1}},
         false},
        {"a live process has the named id",
         {reaperInSession, {200, 30, agent, 40, true}, {100, 200, agent, 40}},
         false,
         State::live},
        {"handed to a reaper of its own session, in a group the agent did not make",
         {reaperInSession, {200, 30, 30, 40, true}, {100, 200, 30, 40}},
         false},
        {"groups and sessions that cannot be told",
         {reaperInSession, {200, 30, agent, 40, true}, {100, 200, agent, 40}},
         false,
         State::gone,
         true,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<Process> processes = c.processes;
        if (std::none_of(processes.begin(), processes.end(), [](const Process& p) { return p.pid == 1; })) {
            processes.push_back({1, 0, 0, 0});
        }
        processes.push_back({agent, 20, agent, 40, false, c.agentState});
        const ProcessTable table(100, processes, c.descriptors, c.memberships);
        const std::int32_t parent = table.parentID();
        const ParentWatch::Start start{.parent = parent,
                                       .parentsParent = table.parentOf(parent),
                                       .agent = agent,
                                       .agentWasAncestor = false,
                                       .self = 100,
                                       .recognisedAgent = c.recognised};
        const ParentWatch watch(start, table);
        EXPECT_EQ(watch.gone(), c.gone);
        const UnixSocketClient::Watch waited = watch.watch();
        EXPECT_EQ(waited.happened && waited.happened(), c.gone);
    }
}

// What the watcher tells as it begins.
struct Ready {
    pid_t self;
    pid_t parent;
    pid_t parentsParent;
};

struct Tree {
    // What stands between the agent and the watcher: nothing, a shell that only waits for it, or
    // that shell and a script it runs, which runs the watcher and waits for it too.
    enum class Between { nothing, shell, shellAndScript };
    Between between;
    bool descriptors;  // the kernel gives process descriptors
    bool named;        // the agent names its own process to the watcher
};

// In the tool's place: notes its parent (and that one's parent) as it begins, starts watching
// when told to, tells how many descriptors it holds, waits for an answer that never comes, and
// says "g" once that wait has ended.
[[noreturn]] void runWatcher(const Tree& tree, pid_t agent, const std::string& path, int report, int go) {
    const pid_t self = ::getpid();
    const pid_t parent = ::getppid();
    const ParentWatch::Start start =
        ParentWatch::Start::seen(self, parent, LinuxProcessTable::lineage(self, ParentWatch::maxAgentHops),
                                 tree.named ? std::optional<std::int32_t>(agent) : std::nullopt);
    const Ready ready{self, parent, start.parentsParent.value_or(0)};
    if (::write(report, &ready, sizeof ready) != static_cast<ssize_t>(sizeof ready)) ::_exit(2);
    char byte = 0;
    while (::read(go, &byte, 1) != 1) {
        if (errno != EINTR) ::_exit(3);
    }
    const TestSystem system(tree.descriptors, tree.between == Tree::Between::shell ? ready.parent : 0);
    {
        const ParentWatch watch(start, system);
        const auto count = static_cast<char>(watch.descriptors().size());
        if (::write(report, &count, 1) != 1) ::_exit(4);
        UnixSocketClient::trySend(path, {}, true, HookDirective::blockingWait, *SystemClock::shared(), watch.watch());
    }
    ::_exit(::write(report, "g", 1) == 1 ? 0 : 5);
}

// Runs `body` in a child and, once that has ended, ends as it did: a shell or a script waiting
// for what it started.
template <class Body>
[[noreturn]] void waitFor(Body body) {
    const pid_t child = ::fork();
    if (child == 0) body();
    int status = 0;
    while (::waitpid(child, &status, 0) < 0) {
        if (errno != EINTR) ::_exit(127);
    }
    ::_exit(WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status));
}

// The agent: runs the watcher, directly or from what stands between, and waits for ever.
[[noreturn]] void runAgent(const Tree& tree, const std::string& path, int report, int go) {
    const pid_t agent = ::getpid();
    const auto watcher = [&] { runWatcher(tree, agent, path, report, go); };
    if (::fork() == 0) {
        if (tree.between == Tree::Between::shell) waitFor(watcher);
        if (tree.between == Tree::Between::shellAndScript) waitFor([&] { waitFor(watcher); });
        watcher();
    }
    for (;;) ::pause();
}

// The agent may end at any time after the tool began: while the tool waits, or even before it
// starts watching (and before or after the agent's own parent has taken its end). Either way the
// wait ends, whether the agent started the tool itself or through a shell, or, where the agent
// names its own process, through a shell and a script; with process descriptors or by the ids
// alone.
TEST(ParentWatchTest, TheEndOfTheAgentEndsTheWaitWhereverItRunsTheToolFrom) {
    using enum Tree::Between;
    enum class End { whileWatching, beforeTheWatch, beforeTheWatchUnreaped };
    struct Case {
        const char* name;
        Tree tree;
        End end;
        int descriptors;  // held once watching, when the agent is still there
    };
    const std::vector<Case> cases = {
        {"direct, descriptors", {nothing, true, false}, End::whileWatching, 1},
        {"direct, ids", {nothing, false, false}, End::whileWatching, 0},
        {"direct, named, descriptors", {nothing, true, true}, End::whileWatching, 1},
        {"through a shell, descriptors", {shell, true, false}, End::whileWatching, 2},
        {"through a shell, ids", {shell, false, false}, End::whileWatching, 0},
        {"through a shell, named, descriptors", {shell, true, true}, End::whileWatching, 2},
        {"through a script, named, descriptors", {shellAndScript, true, true}, End::whileWatching, 2},
        {"through a script, named, ids", {shellAndScript, false, true}, End::whileWatching, 0},
        {"direct, descriptors, gone before the watch", {nothing, true, false}, End::beforeTheWatch, -1},
        {"direct, ids, gone before the watch", {nothing, false, false}, End::beforeTheWatch, -1},
        {"through a shell, descriptors, gone before the watch", {shell, true, false}, End::beforeTheWatch, -1},
        {"through a shell, ids, gone before the watch", {shell, false, false}, End::beforeTheWatch, -1},
        {"through a script, named, descriptors, gone before the watch",
         {shellAndScript, true, true},
         End::beforeTheWatch,
         -1},
        {"through a script, named, ids, gone before the watch", {shellAndScript, false, true}, End::beforeTheWatch, -1},
        {"through a script, named, descriptors, gone but not yet reaped before the watch",
         {shellAndScript, true, true},
         End::beforeTheWatchUnreaped,
         -1},
    };
    const SubreaperScope reaper;  // what stood below the agent is left to the test
    TemporaryFolder folder;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = folder.file("bridge.sock");
        const Descriptor listener = testsupport::listenAt(path);  // never answers
        int reportEnds[2];
        int goEnds[2];
        ASSERT_EQ(::pipe(reportEnds), 0);
        ASSERT_EQ(::pipe(goEnds), 0);
        const pid_t agent = ::fork();
        ASSERT_GE(agent, 0);
        if (agent == 0) runAgent(c.tree, path, reportEnds[1], goEnds[0]);
        const Descriptor report(reportEnds[0]);
        const Descriptor go(goEnds[1]);
        ::close(reportEnds[1]);
        ::close(goEnds[0]);

        Ready ready{};
        ASSERT_TRUE(testsupport::readExactly(report.get(), &ready, sizeof ready));
        int status = 0;
        if (c.end != End::whileWatching) {
            ASSERT_EQ(::kill(agent, SIGKILL), 0);
            if (c.end == End::beforeTheWatch) {
                ASSERT_EQ(::waitpid(agent, &status, 0), agent);
            } else {
                // Ended, and what stood below it handed to the test, but not yet taken.
                siginfo_t info{};
                ASSERT_EQ(::waitid(P_PID, static_cast<id_t>(agent), &info, WEXITED | WNOWAIT), 0);
            }
        }
        ASSERT_EQ(::write(go.get(), "x", 1), 1);
        char descriptors = -1;
        EXPECT_TRUE(testsupport::readExactly(report.get(), &descriptors, 1));
        if (c.end == End::whileWatching) {
            EXPECT_EQ(descriptors, c.descriptors);
            ASSERT_EQ(::kill(agent, SIGKILL), 0);
        }
        if (c.end != End::beforeTheWatch) {
            ASSERT_EQ(::waitpid(agent, &status, 0), agent);
        }
        char ended = 0;
        const bool waitEnded = testsupport::readExactly(report.get(), &ended, 1) && ended == 'g';
        EXPECT_TRUE(waitEnded);
        if (!waitEnded) ::kill(ready.self, SIGKILL);

        // The first process below the agent, which the test took over as the agent ended.
        const pid_t orphan = c.tree.between == nothing ? ready.self
                             : c.tree.between == shell ? ready.parent
                                                       : ready.parentsParent;
        ASSERT_EQ(::waitpid(orphan, &status, 0), orphan);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    }
}

// An agent id that names none of the tool's ancestors (a stale one, one inherited from another
// session or of another process namespace) tells nothing of the agent, whatever has that id: no
// process at all, one that has ended but is not yet reaped, or a live one, which then ends while
// the tool waits. The watch is the one it would be without the id: the id is not watched and
// nothing is gone, with process descriptors or by the ids alone.
TEST(ParentWatchTest, AnAgentIdThatIsNoAncestorOfTheToolTellsNothing) {
    enum class Named { noProcess, endedUnreaped, liveEndingLater };
    struct Case {
        const char* name;
        Named named;
        bool descriptors;
    };
    const std::vector<Case> cases = {
        {"no process, descriptors", Named::noProcess, true},
        {"no process, ids", Named::noProcess, false},
        {"ended but not reaped, descriptors", Named::endedUnreaped, true},
        {"ended but not reaped, ids", Named::endedUnreaped, false},
        {"live, then ending, descriptors", Named::liveEndingLater, true},
        {"live, then ending, ids", Named::liveEndingLater, false},
    };
    // This test's process stands in the tool's place; the named process is a child of it.
    const pid_t self = ::getpid();
    const pid_t parent = ::getppid();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const pid_t named = ::fork();
        ASSERT_GE(named, 0);
        if (named == 0) {
            for (;;) ::pause();
        }
        bool reaped = false;
        const auto end = [&](bool reap) {
            ASSERT_EQ(::kill(named, SIGKILL), 0);
            siginfo_t info{};
            ASSERT_EQ(::waitid(P_PID, static_cast<id_t>(named), &info, WEXITED | (reap ? 0 : WNOWAIT)), 0);
            reaped = reap;
        };
        if (c.named == Named::noProcess) end(true);
        if (c.named == Named::endedUnreaped) end(false);

        const auto processes = LinuxProcessTable::lineage(self, ParentWatch::maxAgentHops);
        const ParentWatch::Start start = ParentWatch::Start::seen(self, parent, processes, named);
        EXPECT_FALSE(start.agentWasAncestor);
        const TestSystem system(c.descriptors, 0);
        const ParentWatch unnamed(ParentWatch::Start::seen(self, parent, processes, std::nullopt), system);
        const ParentWatch watch(start, system);
        EXPECT_EQ(watch.descriptors().size(), unnamed.descriptors().size());
        EXPECT_FALSE(watch.gone());
        if (c.named == Named::liveEndingLater) end(false);

        // Nothing the wait watches tells anything, even once the named process has ended.
        EXPECT_FALSE(watch.gone());
        const UnixSocketClient::Watch waited = watch.watch();
        EXPECT_EQ(static_cast<bool>(waited.happened), static_cast<bool>(unnamed.watch().happened));
        if (waited.happened) {
            EXPECT_FALSE(waited.happened());
        }
        for (const int descriptor : waited.descriptors) {
            pollfd entry{descriptor, POLLIN, 0};
            EXPECT_EQ(::poll(&entry, 1, 0), 0);
        }
        if (!reaped) {
            ::kill(named, SIGKILL);
            ASSERT_EQ(::waitpid(named, nullptr, 0), named);
        }
    }
}

}  // namespace
}  // namespace corvane
