#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <string>

#include "Foundation/ProcessRunner.h"

namespace corvane {
namespace {

ProcessRequest shell(std::string command, double timeoutSeconds = 10) {
    ProcessRequest request;
    request.executable = "/bin/sh";
    request.arguments = {"-c", std::move(command)};
    request.timeoutSeconds = timeoutSeconds;
    return request;
}

ProcessResult run(const ProcessRequest& request) { return ProcessRunner::system().run(request); }

// Orphans of the commands under test are handed to this process, so a test can wait for a
// grandchild's end and learn how it ended instead of polling the process table.
class ProcessRunnerTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (::prctl(PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0) != 0) {
            GTEST_SKIP() << "cannot adopt orphaned grandchildren here";
        }
    }
    void TearDown() override { ::prctl(PR_SET_CHILD_SUBREAPER, 0, 0, 0, 0); }

    // Blocks until the adopted process `pid` ends; true when a signal ended it.
    // Whether the process was ended by a signal. It is adopted by this test when its parent
    // dies first; when its parent (a shell waiting for it) reaped it before dying, it is simply
    // gone, which only the group's signal can have done within the test's short deadline.
    static bool endedBySignal(pid_t pid) {
        int status = 0;
        pid_t waited;
        do {
            waited = ::waitpid(pid, &status, 0);
        } while (waited < 0 && errno == EINTR);
        if (waited == pid) return WIFSIGNALED(status);
        return waited < 0 && errno == ECHILD && ::kill(pid, 0) == -1 && errno == ESRCH;
    }

    static pid_t firstLineAsPid(const Bytes& output) {
        const std::string text = textOf(output);
        return static_cast<pid_t>(std::stol(text.substr(0, text.find('\n'))));
    }
};

TEST_F(ProcessRunnerTest, CatEchoesStandardInput) {
    ProcessRequest request;
    request.executable = "/bin/cat";
    request.standardInput = bytesOf(R"({"session_id":"abc123","model":{"display_name":"Opus"}})");
    request.timeoutSeconds = 10;

    const ProcessResult result = run(request);
    EXPECT_TRUE(result.started);
    EXPECT_FALSE(result.timedOut);
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_EQ(result.terminatingSignal, std::nullopt);
    EXPECT_EQ(result.standardOutput, request.standardInput);
}

// Both directions exceed a pipe's capacity, so neither side may wait for the other to finish.
TEST_F(ProcessRunnerTest, LargeInputAndOutputFlowThroughCatAtOnce) {
    ProcessRequest request;
    request.executable = "/bin/cat";
    request.standardInput.resize(3 * 1024 * 1024);
    for (std::size_t i = 0; i < request.standardInput.size(); ++i) {
        request.standardInput[i] = static_cast<std::uint8_t>(i * 7 + i / 251);
    }
    request.timeoutSeconds = 30;

    const ProcessResult result = run(request);
    EXPECT_FALSE(result.timedOut);
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_TRUE(result.standardOutput == request.standardInput);
}

TEST_F(ProcessRunnerTest, BinaryBytesPassThroughUnchanged) {
    ProcessRequest request;
    request.executable = "/bin/cat";
    for (int value = 0; value < 256; ++value) {
        request.standardInput.push_back(static_cast<std::uint8_t>(value));
    }
    request.timeoutSeconds = 10;
    EXPECT_EQ(run(request).standardOutput, request.standardInput);
}

// The caller keeps SIGPIPE at its default action here: writing to a child that has gone must
// not end the caller.
TEST_F(ProcessRunnerTest, ChildThatNeverReadsInputAndPrintsALot) {
    const auto previous = std::signal(SIGPIPE, SIG_DFL);
    ProcessRequest request = shell("head -c 1000000 /dev/zero");
    request.standardInput.assign(2 * 1024 * 1024, 'x');

    const ProcessResult result = run(request);
    std::signal(SIGPIPE, previous);

    EXPECT_FALSE(result.timedOut);
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_EQ(result.standardOutput, Bytes(1000000, 0));
    sigset_t pending;
    sigemptyset(&pending);
    ASSERT_EQ(::sigpending(&pending), 0);
    EXPECT_FALSE(sigismember(&pending, SIGPIPE));
}

TEST_F(ProcessRunnerTest, ExitStatusAndSignalAreReportedWithTheOutput) {
    struct Case {
        const char* command;
        std::optional<int> exitStatus;
        std::optional<int> signal;
        const char* output;
    };
    const Case cases[] = {
        {"printf abc", 0, std::nullopt, "abc"},
        {"printf 'partial line'; exit 3", 3, std::nullopt, "partial line"},
        {"printf before; kill -KILL $$", std::nullopt, SIGKILL, "before"},
        {"echo to-stderr >&2", 0, std::nullopt, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        const ProcessResult result = run(shell(c.command));
        EXPECT_TRUE(result.started);
        EXPECT_FALSE(result.timedOut);
        EXPECT_EQ(result.exitStatus, c.exitStatus);
        EXPECT_EQ(result.terminatingSignal, c.signal);
        EXPECT_EQ(textOf(result.standardOutput), c.output);
    }
}

// Long enough for a shell to print its first line on a loaded machine, short enough to end a
// command that would run for half a minute.
constexpr double kShortDeadline = 2;

TEST_F(ProcessRunnerTest, OutputBeforeTheDeadlineIsKept) {
    const ProcessResult result = run(shell("printf 'Opus · 42%%'; sleep 30", kShortDeadline));
    EXPECT_TRUE(result.started);
    EXPECT_TRUE(result.timedOut);
    EXPECT_EQ(textOf(result.standardOutput), "Opus · 42%");
    EXPECT_EQ(result.exitStatus, std::nullopt);
    EXPECT_EQ(result.terminatingSignal, SIGTERM);
}

TEST_F(ProcessRunnerTest, CommandIgnoringSigtermIsKilledAfterTheGrace) {
    ProcessRequest request = shell("trap '' TERM; sleep 30", kShortDeadline);
    request.killGraceSeconds = 0.3;

    const ProcessResult result = run(request);
    EXPECT_TRUE(result.timedOut);
    EXPECT_EQ(result.terminatingSignal, SIGKILL);
}

TEST_F(ProcessRunnerTest, BackgroundGrandchildIsEndedWithItsGroup) {
    const ProcessResult result = run(shell("sleep 30 & echo $!; wait", kShortDeadline));
    ASSERT_TRUE(result.timedOut);
    const pid_t grandchild = firstLineAsPid(result.standardOutput);
    EXPECT_TRUE(endedBySignal(grandchild));
    EXPECT_EQ(::kill(grandchild, 0), -1);
}

// The last member of the pipeline holds the output pipe open after the shell is gone; only
// ending the whole group lets the read finish.
TEST_F(ProcessRunnerTest, PipelineMembersAreEndedWithTheGroup) {
    const ProcessResult result = run(shell("sleep 30 | sh -c 'echo $$; exec cat'", kShortDeadline));
    ASSERT_TRUE(result.timedOut);
    const pid_t pipelineMember = firstLineAsPid(result.standardOutput);
    EXPECT_TRUE(endedBySignal(pipelineMember));
}

// The shell is gone at once, but what it started keeps the output open for a second: the runner
// must wait for it asleep. A processor second spent in that second means the wait was a spin.
TEST_F(ProcessRunnerTest, OutputHeldByAGrandchildAfterTheChildExitedIsAwaitedWithoutSpinning) {
    rusage before{};
    ASSERT_EQ(::getrusage(RUSAGE_THREAD, &before), 0);
    const ProcessResult result = run(shell("(sleep 1; printf late) & printf 'early '"));
    rusage after{};
    ASSERT_EQ(::getrusage(RUSAGE_THREAD, &after), 0);

    EXPECT_FALSE(result.timedOut);
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_EQ(textOf(result.standardOutput), "early late");
    auto seconds = [](const timeval& t) {
        return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
    };
    const double processorSeconds =
        seconds(after.ru_utime) - seconds(before.ru_utime) + seconds(after.ru_stime) - seconds(before.ru_stime);
    EXPECT_LT(processorSeconds, 0.5);
}

TEST_F(ProcessRunnerTest, ExecutableThatDoesNotExistIsNotStarted) {
    ProcessRequest request;
    request.executable = "/nonexistent/corvane-no-such-program";
    request.standardInput = bytesOf("{}");
    request.timeoutSeconds = 1;

    const ProcessResult result = run(request);
    EXPECT_EQ(result, ProcessResult{});
}

TEST_F(ProcessRunnerTest, GivenEnvironmentReplacesTheCallersOne) {
    ProcessRequest request = shell(R"(printf '%s|%s' "$CORVANE_PROBE" "${HOME-unset}")");
    request.environment = std::vector<std::string>{"CORVANE_PROBE=status line"};
    EXPECT_EQ(textOf(run(request).standardOutput), "status line|unset");
}

TEST_F(ProcessRunnerTest, OutputBeyondTheCapIsDroppedWithoutStallingTheChild) {
    ProcessRequest request = shell("head -c 1000000 /dev/zero; printf done >&2");
    request.maxOutputBytes = 1000;

    const ProcessResult result = run(request);
    EXPECT_FALSE(result.timedOut);
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_EQ(result.standardOutput.size(), 1000u);
}

TEST_F(ProcessRunnerTest, ChildGetsOnlyItsThreeStandardDescriptors) {
    const int stray = ::open("/dev/null", O_RDONLY);  // deliberately without close-on-exec
    ASSERT_GE(stray, 0);
    const std::string command =
        "test -e /proc/$$/fd/" + std::to_string(stray) + " && echo leaked || echo closed; readlink /proc/$$/fd/2";
    const ProcessResult result = run(shell(command));
    ::close(stray);
    EXPECT_EQ(textOf(result.standardOutput), "closed\n/dev/null\n");
}

// An ignored SIGPIPE in the caller must not carry over into the child.
TEST_F(ProcessRunnerTest, ChildStartsWithDefaultSignalActionsInItsOwnGroup) {
    const auto previous = std::signal(SIGPIPE, SIG_IGN);
    const ProcessResult result = run(shell("grep SigIgn /proc/$$/status; echo $$; cut -d' ' -f5 /proc/$$/stat"));
    std::signal(SIGPIPE, previous);

    const std::string text = textOf(result.standardOutput);
    ASSERT_EQ(text.rfind("SigIgn:\t", 0), 0u) << text;
    const unsigned long long ignored = std::stoull(text.substr(8, text.find('\n') - 8), nullptr, 16);
    EXPECT_EQ(ignored & (1ULL << (SIGPIPE - 1)), 0u) << text;
    EXPECT_EQ(ignored & (1ULL << (SIGTERM - 1)), 0u) << text;
    const std::string ids = text.substr(text.find('\n') + 1);
    const std::string pid = ids.substr(0, ids.find('\n'));
    const std::string group = ids.substr(ids.find('\n') + 1);
    EXPECT_EQ(group, pid + "\n");
}

}  // namespace
}  // namespace corvane
