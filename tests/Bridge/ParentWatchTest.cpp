// The watch on the agent above the hook tool, on real process trees the test forks: an agent,
// the shell it may run the tool from, and, in the tool's place, a watcher that waits in the
// socket client's wait for an answer that never comes.
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <optional>
#include <string>
#include <vector>

#include "Bridge/ParentWatch.h"
#include "Sessions/LinuxProcessTable.h"
#include "Support/BoundedRead.h"
#include "Support/SubreaperScope.h"
#include "Support/TemporaryFolder.h"
#include "Transport/TransportTestSupport.h"
#include "Transport/UnixSocketClient.h"

namespace corvane {
namespace {

using testsupport::Fd;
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

// The real system, but for a kernel that may give no process descriptors and one process that
// may be taken for a shell running a command.
class TestSystem final : public ParentWatch::System {
public:
    TestSystem(bool descriptors, pid_t shell) : descriptors_(descriptors), shell_(shell) {}
    std::int32_t parentID() const override { return real().parentID(); }
    int openDescriptor(std::int32_t pid) const override {
        if (descriptors_) return real().openDescriptor(pid);
        errno = ENOSYS;
        return -1;
    }
    std::optional<std::int32_t> parentOf(std::int32_t pid) const override { return real().parentOf(pid); }
    std::optional<std::vector<std::string>> arguments(std::int32_t pid) const override {
        if (pid == shell_) return Arguments{"/bin/sh", "-c", "corvane-hook --source claude-code --event PreToolUse"};
        return real().arguments(pid);
    }

private:
    bool descriptors_;
    pid_t shell_;
};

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
    const pid_t parent = ::getppid();
    const std::optional<std::int32_t> parentsParent = LinuxProcessTable::parent(parent);
    const Ready ready{::getpid(), parent, parentsParent.value_or(0)};
    if (::write(report, &ready, sizeof ready) != static_cast<ssize_t>(sizeof ready)) ::_exit(2);
    char byte = 0;
    while (::read(go, &byte, 1) != 1) {
        if (errno != EINTR) ::_exit(3);
    }
    const TestSystem system(tree.descriptors, tree.between == Tree::Between::shell ? ready.parent : 0);
    {
        const ParentWatch watch({.parent = ready.parent,
                                 .parentsParent = parentsParent,
                                 .agent = tree.named ? std::optional<std::int32_t>(agent) : std::nullopt},
                                system);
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
        const Fd listener = testsupport::listenAt(path);  // never answers
        int reportEnds[2];
        int goEnds[2];
        ASSERT_EQ(::pipe(reportEnds), 0);
        ASSERT_EQ(::pipe(goEnds), 0);
        const pid_t agent = ::fork();
        ASSERT_GE(agent, 0);
        if (agent == 0) runAgent(c.tree, path, reportEnds[1], goEnds[0]);
        const Fd report(reportEnds[0]);
        const Fd go(goEnds[1]);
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

}  // namespace
}  // namespace corvane
