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
};

struct Tree {
    bool shell;        // the agent runs the watcher from a shell that only waits for it
    bool descriptors;  // the kernel gives process descriptors
};

// In the tool's place: notes its parent (and that one's parent) as it begins, starts watching
// when told to, tells how many descriptors it holds, waits for an answer that never comes, and
// says "g" once that wait has ended.
[[noreturn]] void runWatcher(const Tree& tree, const std::string& path, int report, int go) {
    const Ready ready{::getpid(), ::getppid()};
    const std::optional<std::int32_t> parentsParent = LinuxProcessTable::parent(ready.parent);
    if (::write(report, &ready, sizeof ready) != static_cast<ssize_t>(sizeof ready)) ::_exit(2);
    char byte = 0;
    while (::read(go, &byte, 1) != 1) {
        if (errno != EINTR) ::_exit(3);
    }
    const TestSystem system(tree.descriptors, tree.shell ? ready.parent : 0);
    {
        const ParentWatch watch(ready.parent, parentsParent, system);
        const auto count = static_cast<char>(watch.descriptors().size());
        if (::write(report, &count, 1) != 1) ::_exit(4);
        UnixSocketClient::trySend(path, {}, true, HookDirective::blockingWait, *SystemClock::shared(), watch.watch());
    }
    ::_exit(::write(report, "g", 1) == 1 ? 0 : 5);
}

// The agent: runs the watcher, directly or from a shell that waits for it, and waits for ever.
[[noreturn]] void runAgent(const Tree& tree, const std::string& path, int report, int go) {
    if (tree.shell) {
        const pid_t shell = ::fork();
        if (shell == 0) {
            const pid_t watcher = ::fork();
            if (watcher == 0) runWatcher(tree, path, report, go);
            int status = 0;
            while (::waitpid(watcher, &status, 0) < 0) {
                if (errno != EINTR) ::_exit(127);
            }
            ::_exit(WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status));
        }
    } else if (::fork() == 0) {
        runWatcher(tree, path, report, go);
    }
    for (;;) ::pause();
}

// The agent may end at any time after the tool began: while the tool waits, or even before it
// starts watching. Either way the wait ends, whether the agent started the tool itself or
// through a shell, with process descriptors or by the ids alone.
TEST(ParentWatchTest, TheEndOfTheAgentEndsTheWaitWhereverItRunsTheToolFrom) {
    struct Case {
        const char* name;
        Tree tree;
        bool endsBeforeTheWatch;
        int descriptors;  // held once watching, when the agent is still there
    };
    const std::vector<Case> cases = {
        {"direct, descriptors", {false, true}, false, 1},
        {"direct, ids", {false, false}, false, 0},
        {"through a shell, descriptors", {true, true}, false, 2},
        {"through a shell, ids", {true, false}, false, 0},
        {"direct, descriptors, gone before the watch", {false, true}, true, -1},
        {"direct, ids, gone before the watch", {false, false}, true, -1},
        {"through a shell, descriptors, gone before the watch", {true, true}, true, -1},
        {"through a shell, ids, gone before the watch", {true, false}, true, -1},
    };
    const SubreaperScope reaper;  // the watcher, or its shell, is left to the test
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
        if (c.endsBeforeTheWatch) {
            ASSERT_EQ(::kill(agent, SIGKILL), 0);
            ASSERT_EQ(::waitpid(agent, &status, 0), agent);
        }
        ASSERT_EQ(::write(go.get(), "x", 1), 1);
        char descriptors = -1;
        EXPECT_TRUE(testsupport::readExactly(report.get(), &descriptors, 1));
        if (!c.endsBeforeTheWatch) {
            EXPECT_EQ(descriptors, c.descriptors);
            ASSERT_EQ(::kill(agent, SIGKILL), 0);
            ASSERT_EQ(::waitpid(agent, &status, 0), agent);
        }
        char ended = 0;
        const bool waitEnded = testsupport::readExactly(report.get(), &ended, 1) && ended == 'g';
        EXPECT_TRUE(waitEnded);
        if (!waitEnded) ::kill(ready.self, SIGKILL);

        const pid_t orphan = c.tree.shell ? ready.parent : ready.self;
        ASSERT_EQ(::waitpid(orphan, &status, 0), orphan);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    }
}

}  // namespace
}  // namespace corvane
