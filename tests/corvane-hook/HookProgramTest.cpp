// The real corvane-hook program, run as an agent runs it, against a real bridge socket server.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <fstream>
#include <future>
#include <sstream>
#include <thread>

#include "Foundation/FileSystem.h"
#include "Foundation/ProcessRunner.h"
#include "Sessions/SessionNameCache.h"
#include "Sessions/UsageSnapshot.h"
#include "Support/Companion.h"
#include "Support/TemporaryFolder.h"
#include "Transport/SocketPath.h"

namespace corvane {
namespace {

using testsupport::Companion;

std::string fixture(std::string_view name) {
    std::ifstream file(std::string(CORVANE_FIXTURES_DIR) + "/HookTool/" + std::string(name), std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    if (text.str().empty()) throw std::runtime_error("missing fixture " + std::string(name));
    return text.str();
}

std::string shellQuoted(std::string_view text) {
    std::string result = "'";
    for (char c : text) {
        if (c == '\'') {
            result += "'\\''";
        } else {
            result += c;
        }
    }
    return result + "'";
}

// Whether the process is blocked in poll() right now; false while it runs or once it has ended.
bool waitsInPoll(pid_t pid) {
    std::ifstream file("/proc/" + std::to_string(pid) + "/syscall");
    long number = -1;
    if (!(file >> number)) return false;  // "running", or gone
#ifdef SYS_poll
    if (number == SYS_poll) return true;
#endif
    return number == SYS_ppoll;
}

struct ToolRun {
    ProcessResult result;
    std::optional<std::int32_t> agentPID;  // when run under an agent-named shell
    std::string output;
};

class HookProgramTest : public ::testing::Test {
protected:
    TemporaryFolder home;
    std::string shop = home.file("shop");
    std::vector<std::string> environment{"HOME=" + home.path(), "PATH=/usr/bin:/bin", "PWD=" + shop,
                                         "TERM_PROGRAM=Apple_Terminal"};
    std::string socketPath = home.file(".local/share/Corvane/bridge.sock");

    void SetUp() override { FileSystem::createDirectories(shop); }

    // Runs the tool in a session of its own, so it has no controlling terminal however the tests
    // are started. With `agent`, it runs under a shell whose name is the agent's, as an agent runs
    // its hook commands.
    ToolRun run(const std::vector<std::string>& arguments, std::string_view input,
                std::optional<std::string> agent = std::nullopt) {
        ProcessRequest request;
        request.executable = "/usr/bin/setsid";
        request.environment = environment;
        request.standardInput = bytesOf(input);
        request.timeoutSeconds = 60;
        if (agent) {
            const std::string shell = home.file("agents/" + *agent);
            if (!home.exists(shell)) {
                FileSystem::createDirectories(home.file("agents"));
                if (::symlink("/bin/sh", shell.c_str()) != 0) throw std::runtime_error("cannot link the agent shell");
            }
            std::string script = "echo $$; PWD=" + shellQuoted(shop) + " " + shellQuoted(CORVANE_HOOK_PROGRAM);
            for (const std::string& argument : arguments) script += " " + shellQuoted(argument);
            script += "; exit $?";
            request.arguments = {"-w", shell, "-c", script};
        } else {
            request.arguments = {"-w", CORVANE_HOOK_PROGRAM};
            request.arguments.insert(request.arguments.end(), arguments.begin(), arguments.end());
        }
        ToolRun run;
        run.result = ProcessRunner::system().run(request);
        run.output = textOf(run.result.standardOutput);
        if (agent) {
            const std::size_t newline = run.output.find('\n');
            if (newline == std::string::npos) throw std::runtime_error("the agent shell printed no id");
            run.agentPID = std::stoi(run.output.substr(0, newline));
            run.output.erase(0, newline + 1);
        }
        return run;
    }

    // Starts `arguments` (the program first) without waiting for it, standard input taken from
    // `input` when one is given and standard output written to `output`; the child's id, 0 when
    // it did not start.
    // The signals a child starts with ignored; every other one has its default action (whatever
    // the test program was started with) and none is blocked.
    pid_t spawn(std::vector<std::string> arguments, int input = -1, const std::string& output = "/dev/null",
                std::initializer_list<int> ignored = {}) {
        posix_spawn_file_actions_t actions;
        ::posix_spawn_file_actions_init(&actions);
        if (input >= 0) ::posix_spawn_file_actions_adddup2(&actions, input, STDIN_FILENO);
        ::posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawnattr_t attributes;
        ::posix_spawnattr_init(&attributes);
        sigset_t defaults;
        ::sigfillset(&defaults);
        for (const int signal : ignored) ::sigdelset(&defaults, signal);
        sigset_t none;
        ::sigemptyset(&none);
        ::posix_spawnattr_setsigdefault(&attributes, &defaults);
        ::posix_spawnattr_setsigmask(&attributes, &none);
        ::posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
        // Ignored in this process while the child starts: posix_spawn keeps an ignored signal
        // ignored in the child unless it is among the defaults.
        std::vector<std::pair<int, struct sigaction>> previous;
        for (const int signal : ignored) {
            struct sigaction ignore {};
            ignore.sa_handler = SIG_IGN;
            struct sigaction old {};
            ::sigaction(signal, &ignore, &old);
            previous.emplace_back(signal, old);
        }
        std::vector<char*> argv;
        for (std::string& text : arguments) argv.push_back(text.data());
        argv.push_back(nullptr);
        std::vector<char*> envp;
        for (std::string& text : environment) envp.push_back(text.data());
        envp.push_back(nullptr);
        pid_t child = 0;
        const int spawned = ::posix_spawn(&child, argv[0], &actions, &attributes, argv.data(), envp.data());
        for (const auto& [signal, old] : previous) ::sigaction(signal, &old, nullptr);
        ::posix_spawnattr_destroy(&attributes);
        ::posix_spawn_file_actions_destroy(&actions);
        return spawned == 0 ? child : 0;
    }

    static void expectCleanExit(const ToolRun& run) {
        EXPECT_TRUE(run.result.started);
        EXPECT_FALSE(run.result.timedOut);
        EXPECT_EQ(run.result.exitStatus, 0);
    }
};

TEST_F(HookProgramTest, AClaudeCodePermissionCheckCrossesTheSocketAndTheReplyComesBack) {
    Companion companion(socketPath, [](const HookPayload&) {
        return BridgeEnvelope(
            HookDirective{HookDirective::Action::allow, "Approved by Corvane policy rule Bash(npm ci)"});
    });
    const std::string input = fixture("claude-pretooluse-bash.json");
    const Date before = SystemClock().now();
    const ToolRun run = this->run({"--source", "claude-code", "--event", "PreToolUse"}, input, "claude");
    const Date after = SystemClock().now();

    expectCleanExit(run);
    EXPECT_EQ(run.output, R"j({"hookSpecificOutput":{"hookEventName":"PreToolUse","permissionDecision":"allow",)j"
                          R"j("permissionDecisionReason":"Approved by Corvane policy rule Bash(npm ci)"}})j");

    const auto calls = companion.calls(1);
    ASSERT_EQ(calls.size(), 1u);
    ASSERT_EQ(calls[0].envelopes.size(), 2u);
    EXPECT_EQ(calls[0].envelopes[0], BridgeEnvelope(BridgeEnvelope::Hello{1}));
    const HookPayload& payload = std::get<HookPayload>(calls[0].envelopes[1].value);
    EXPECT_EQ(payload.payload, bytesOf(input));
    EXPECT_EQ(payload.source, "claude-code");
    EXPECT_EQ(payload.eventName, "PreToolUse");
    EXPECT_TRUE(payload.wantsDirective);
    EXPECT_EQ(payload.cwd, shop);
    EXPECT_EQ(payload.terminal, (TerminalInfo{"Apple_Terminal", std::nullopt, std::nullopt, std::nullopt}));
    EXPECT_EQ(payload.agentPID, run.agentPID);
    EXPECT_GE(payload.receivedAt, before);
    EXPECT_LE(payload.receivedAt, after);
}

TEST_F(HookProgramTest, ADeniedPermissionRequestIsAnsweredInClaudeCodesFormat) {
    Companion companion(socketPath, [](const HookPayload&) {
        return BridgeEnvelope(HookDirective{HookDirective::Action::deny, std::nullopt});
    });
    const ToolRun run = this->run({"--source", "claude-code", "--event", "PermissionRequest"},
                                  fixture("claude-permissionrequest-write.json"));
    expectCleanExit(run);
    EXPECT_EQ(run.output, R"({"hookSpecificOutput":{"decision":{"behavior":"deny","message":"Denied from Corvane"},)"
                          R"("hookEventName":"PermissionRequest"}})");
}

TEST_F(HookProgramTest, ACodexCallNamesItsAgentButNeverWaitsNorPrints) {
    Companion companion(socketPath, [](const HookPayload&) {
        return BridgeEnvelope(HookDirective{HookDirective::Action::deny, "no"});
    });
    const std::string input = fixture("codex-pretooluse-bash.json");
    const ToolRun run = this->run({"--source", "codex", "--event", "PreToolUse"}, input, "codex");
    expectCleanExit(run);
    EXPECT_EQ(run.output, "");
    const auto payloads = companion.payloads(1);
    ASSERT_EQ(payloads.size(), 1u);
    EXPECT_EQ(payloads[0].source, "codex");
    EXPECT_FALSE(payloads[0].wantsDirective);
    EXPECT_EQ(payloads[0].agentPID, run.agentPID);
    EXPECT_EQ(payloads[0].payload, bytesOf(input));
}

TEST_F(HookProgramTest, ANonBlockingCallDoesNotWaitForACompanionThatSaysNothing) {
    Companion companion(socketPath, [](const HookPayload&) { return std::nullopt; });
    const ToolRun run = this->run({"--source", "claude-code", "--event", "PostToolUse"},
                                  fixture("claude-posttooluse-edit.json"), "claude");
    expectCleanExit(run);
    EXPECT_EQ(run.output, "");
    const auto payloads = companion.payloads(1);
    ASSERT_EQ(payloads.size(), 1u);
    EXPECT_FALSE(payloads[0].wantsDirective);
    EXPECT_EQ(payloads[0].agentPID, run.agentPID);
}

TEST_F(HookProgramTest, WithoutACompanionItPrintsNothingAndExitsAtOnce) {
    for (const char* event : {"PreToolUse", "PermissionRequest", "PostToolUse"}) {
        SCOPED_TRACE(event);
        const ToolRun run =
            this->run({"--source", "claude-code", "--event", event}, fixture("claude-pretooluse-bash.json"));
        expectCleanExit(run);
        EXPECT_EQ(run.output, "");
    }
}

TEST_F(HookProgramTest, AStandardInputThatNeverBlocksIsStillReadToItsEnd) {
    Companion companion(socketPath, [](const HookPayload&) { return std::nullopt; });
    const std::string input = fixture("claude-posttooluse-edit.json");
    int pipeEnds[2];
    ASSERT_EQ(::pipe2(pipeEnds, O_CLOEXEC), 0);
    const int readEnd = pipeEnds[0];
    const int writeEnd = pipeEnds[1];
    // The agent may hand over a pipe whose reads never wait: an empty one then reads as EAGAIN.
    ASSERT_EQ(::fcntl(readEnd, F_SETFL, O_NONBLOCK), 0);

    const pid_t child = spawn({CORVANE_HOOK_PROGRAM, "--source", "claude-code", "--event", "PostToolUse"}, readEnd);
    ASSERT_NE(child, 0);

    // Half the input, taken by the tool before the rest is written.
    const std::size_t half = input.size() / 2;
    ASSERT_EQ(::write(writeEnd, input.data(), half), static_cast<ssize_t>(half));
    for (int unread = 1; unread > 0;) {
        ASSERT_EQ(::ioctl(readEnd, FIONREAD, &unread), 0);
        if (unread > 0) ::sched_yield();
    }
    // The rest comes only once the tool has found the pipe empty: it then either waits in poll()
    // or has moved on (to the process table's poll, or to its end) with half the input.
    int status = 0;
    bool ended = false;
    while (!ended && !waitsInPoll(child)) {
        ended = ::waitpid(child, &status, WNOHANG) == child;
        ::sched_yield();
    }
    ASSERT_EQ(::write(writeEnd, input.data() + half, input.size() - half), static_cast<ssize_t>(input.size() - half));
    ::close(writeEnd);
    ::close(readEnd);

    if (!ended) {
        ASSERT_EQ(::waitpid(child, &status, 0), child);
    }
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    const auto payloads = companion.payloads(1);
    ASSERT_EQ(payloads.size(), 1u);
    EXPECT_EQ(textOf(payloads[0].payload), input);
}

// An agent gives up on a hook by ending the shell it started; the tool, left waiting for the
// companion's word, must end with it rather than keep the gate held.
TEST_F(HookProgramTest, WhenTheAgentEndsTheShellItStartedTheToolEndsToo) {
    Companion companion(socketPath, [](const HookPayload&) { return std::nullopt; });
    const std::string input = home.write("input.json", fixture("claude-pretooluse-bash.json"));
    const std::string script = "exec < " + shellQuoted(input) + "; " + shellQuoted(CORVANE_HOOK_PROGRAM) +
                               " --source claude-code --event PreToolUse";
    const pid_t shell = spawn({"/bin/sh", "-c", script});
    ASSERT_NE(shell, 0);
    ASSERT_TRUE(companion.payloadsArrived(1));

    // The tool, when the shell did not hand its own process over to it.
    std::ifstream childrenFile("/proc/" + std::to_string(shell) + "/task/" + std::to_string(shell) + "/children");
    pid_t tool = 0;
    childrenFile >> tool;
    ASSERT_EQ(::kill(shell, SIGTERM), 0);
    int status = 0;
    ASSERT_EQ(::waitpid(shell, &status, 0), shell);

    const bool ended = companion.connectionsEnded(1);
    if (!ended && tool > 0) ::kill(tool, SIGKILL);
    EXPECT_TRUE(ended);
}

// An agent may start the tool from a worker thread and let that thread go while the tool waits:
// the agent is still there, so the tool waits on and prints the answer.
TEST_F(HookProgramTest, AToolStartedFromAThreadThatEndsStillAnswers) {
    std::promise<void> threadEnded;
    std::shared_future<void> ended = threadEnded.get_future().share();
    Companion companion(socketPath, [ended](const HookPayload&) {
        ended.wait();
        return BridgeEnvelope(HookDirective{HookDirective::Action::allow, "Approved by Corvane policy rule Read"});
    });
    const int input =
        ::open(home.write("input.json", fixture("claude-pretooluse-bash.json")).c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(input, 0);
    const std::string output = home.file("output.json");
    pid_t tool = 0;
    std::thread starter([&] {
        tool = spawn({CORVANE_HOOK_PROGRAM, "--source", "claude-code", "--event", "PreToolUse"}, input, output);
        if (tool != 0) companion.payloadsArrived(1);  // the tool has settled in and waits
    });
    starter.join();
    ::close(input);
    ASSERT_NE(tool, 0);
    threadEnded.set_value();

    int status = 0;
    ASSERT_EQ(::waitpid(tool, &status, 0), tool);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(home.read(output),
              R"j({"hookSpecificOutput":{"hookEventName":"PreToolUse","permissionDecision":"allow",)j"
              R"j("permissionDecisionReason":"Approved by Corvane policy rule Read"}})j");
}

// Interrupted, hung up on, quit or ended while it holds a gate, the tool ends with status 0 and
// its connection closes, so the companion hands the gate back to the agent.
TEST_F(HookProgramTest, ASignalEndsAWaitingToolWithStatusZeroAndClosesItsConnection) {
    Companion companion(socketPath, [](const HookPayload&) { return std::nullopt; });
    const int input =
        ::open(home.write("input.json", fixture("claude-pretooluse-bash.json")).c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(input, 0);
    std::size_t calls = 0;
    for (const int signal : {SIGINT, SIGHUP, SIGQUIT, SIGTERM}) {
        SCOPED_TRACE(::strsignal(signal));
        ASSERT_EQ(::lseek(input, 0, SEEK_SET), 0);
        const pid_t tool = spawn({CORVANE_HOOK_PROGRAM, "--source", "claude-code", "--event", "PreToolUse"}, input);
        ASSERT_NE(tool, 0);
        ++calls;
        ASSERT_TRUE(companion.payloadsArrived(calls));  // the tool waits for the companion's word

        ASSERT_EQ(::kill(tool, signal), 0);
        int status = 0;
        ASSERT_EQ(::waitpid(tool, &status, 0), tool);
        ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
        EXPECT_EQ(WEXITSTATUS(status), 0);
        EXPECT_TRUE(companion.connectionsEnded(calls));
    }
    ::close(input);
}

// Started with a signal ignored (as nohup does for SIGHUP), the tool keeps ignoring it.
TEST_F(HookProgramTest, ASignalItWasStartedIgnoringLeavesTheToolWaiting) {
    std::promise<void> signalled;
    std::shared_future<void> sent = signalled.get_future().share();
    Companion companion(socketPath, [sent](const HookPayload&) {
        sent.wait();
        return BridgeEnvelope(HookDirective{HookDirective::Action::allow, "Approved by Corvane policy rule Bash"});
    });
    const int input =
        ::open(home.write("input.json", fixture("claude-pretooluse-bash.json")).c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(input, 0);
    const std::string output = home.file("output.json");
    const pid_t tool =
        spawn({CORVANE_HOOK_PROGRAM, "--source", "claude-code", "--event", "PreToolUse"}, input, output, {SIGHUP});
    ::close(input);
    ASSERT_NE(tool, 0);
    const bool arrived = companion.payloadsArrived(1);
    // An ignored signal is dropped as it is sent, so once kill() returns it has been dealt with.
    EXPECT_EQ(::kill(tool, SIGHUP), 0);
    signalled.set_value();
    EXPECT_TRUE(arrived);

    int status = 0;
    ASSERT_EQ(::waitpid(tool, &status, 0), tool);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(home.read(output),
              R"j({"hookSpecificOutput":{"hookEventName":"PreToolUse","permissionDecision":"allow",)j"
              R"j("permissionDecisionReason":"Approved by Corvane policy rule Bash"}})j");
}

// Claude Code's native program is installed as "claude.exe"; started by that name the agent is
// still found.
TEST_F(HookProgramTest, TheAgentIsFoundUnderClaudeCodesNativeProgram) {
    Companion companion(socketPath, [](const HookPayload&) { return std::nullopt; });
    const std::string input = fixture("claude-sessionstart.json");
    const ToolRun run = this->run({"--source", "claude-code", "--event", "SessionStart"}, input, "claude.exe");
    expectCleanExit(run);
    const auto payloads = companion.payloads(1);
    ASSERT_EQ(payloads.size(), 1u);
    ASSERT_TRUE(run.agentPID);
    EXPECT_EQ(payloads[0].agentPID, run.agentPID);
    EXPECT_EQ(payloads[0].payload, bytesOf(input));
}

// Codex's interactive client starts hooks from "codex app-server … --managed-daemon", one server
// for every session, whose terminal is that of whichever session started it.
TEST_F(HookProgramTest, AHookFromCodexsSharedServerNamesNoAgentNorTerminal) {
    environment.push_back("TMUX_PANE=%4");
    environment.push_back("TTY=/dev/pts/4");
    Companion companion(socketPath, [](const HookPayload&) { return std::nullopt; });
    const std::string input = home.write("input.json", fixture("codex-app-server-sessionstart.json"));
    // A shell that calls itself "codex" and carries the server's words among its arguments runs
    // the tool as the server runs its hooks.
    const std::string script = "PWD=" + shellQuoted(shop) + " " + shellQuoted(CORVANE_HOOK_PROGRAM) +
                               " --source codex --event SessionStart < " + shellQuoted(input) + "; exit $?";
    ProcessRequest request;
    request.executable = "/usr/bin/setsid";
    request.arguments = {"-w", "/bin/bash", "-c", "exec -a codex /bin/bash -c \"$0\" app-server --managed-daemon",
                         script};
    request.environment = environment;
    request.timeoutSeconds = 60;
    const ProcessResult result = ProcessRunner::system().run(request);
    ASSERT_TRUE(result.started);
    EXPECT_EQ(result.exitStatus, 0);

    const auto payloads = companion.payloads(1);
    ASSERT_EQ(payloads.size(), 1u);
    EXPECT_EQ(payloads[0].source, "codex");
    EXPECT_EQ(textOf(payloads[0].payload), home.read(input));
    EXPECT_EQ(payloads[0].agentPID, std::nullopt);
    EXPECT_EQ(payloads[0].terminal, (TerminalInfo{"terminal", std::nullopt, std::nullopt, std::nullopt}));
}

TEST_F(HookProgramTest, ACompanionThatAcceptsNoMoreConnectionsDoesNotStallTheAgent) {
    // A listener that never accepts, its queue of waiting connections already full.
    FileSystem::createDirectories(home.file(".local/share/Corvane"));
    const int listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, socketPath.data(), socketPath.size());
    ASSERT_EQ(::bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(listener, 0), 0);
    std::vector<int> queued;
    while (true) {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
            ::close(fd);
            break;
        }
        queued.push_back(fd);
    }

    const ToolRun run =
        this->run({"--source", "claude-code", "--event", "PreToolUse"}, fixture("claude-pretooluse-bash.json"));
    expectCleanExit(run);
    EXPECT_EQ(run.output, "");
    for (int fd : queued) ::close(fd);
    ::close(listener);
}

// An agent on a terminal runs the tool, in its own session or the agent's: the terminal sent is
// the tool's own, else the agent's, as the process table tells them.
TEST_F(HookProgramTest, TheTerminalIsTheToolsOwnElseTheAgents) {
    const int terminal = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (terminal < 0 || ::grantpt(terminal) != 0 || ::unlockpt(terminal) != 0 || ::ptsname(terminal) == nullptr) {
        if (terminal >= 0) ::close(terminal);
        GTEST_SKIP() << "no pseudo-terminal to be had";
    }
    const std::string tty = ::ptsname(terminal);
    Companion companion(socketPath, [](const HookPayload&) { return std::nullopt; });
    const std::string input = home.write("input.json", fixture("claude-posttooluse-edit.json"));
    const std::string shell = home.file("agents/claude");
    FileSystem::createDirectories(home.file("agents"));
    ASSERT_EQ(::symlink("/bin/sh", shell.c_str()), 0);

    struct Case {
        const char* name;
        const char* launcher;  // how the agent starts the tool
    };
    const std::vector<Case> cases = {
        {"on the agent's terminal", ""},
        {"in a session of its own, without a terminal", "/usr/bin/setsid -w "},
    };
    std::size_t calls = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string script = std::string(c.launcher) + shellQuoted(CORVANE_HOOK_PROGRAM) +
                                   " --source claude-code --event PostToolUse < " + shellQuoted(input) + "; exit $?";
        // The agent leads a session of its own and takes the terminal as the first it opens.
        posix_spawn_file_actions_t actions;
        ::posix_spawn_file_actions_init(&actions);
        ::posix_spawn_file_actions_addopen(&actions, 3, tty.c_str(), O_RDWR, 0);
        ::posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
        posix_spawnattr_t attributes;
        ::posix_spawnattr_init(&attributes);
        ::posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
        std::vector<std::string> arguments{shell, "-c", script};
        std::vector<char*> argv;
        for (std::string& text : arguments) argv.push_back(text.data());
        argv.push_back(nullptr);
        std::vector<char*> envp;
        for (std::string& text : environment) envp.push_back(text.data());
        envp.push_back(nullptr);
        pid_t agent = 0;
        const int spawned = ::posix_spawn(&agent, argv[0], &actions, &attributes, argv.data(), envp.data());
        ::posix_spawnattr_destroy(&attributes);
        ::posix_spawn_file_actions_destroy(&actions);
        ASSERT_EQ(spawned, 0);
        int status = 0;
        ASSERT_EQ(::waitpid(agent, &status, 0), agent);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

        ++calls;
        const auto payloads = companion.payloads(calls);
        ASSERT_EQ(payloads.size(), calls);
        EXPECT_EQ(payloads.back().agentPID, agent);
        EXPECT_EQ(payloads.back().terminal, (TerminalInfo{"Apple_Terminal", tty, std::nullopt, std::nullopt}));
    }
    ::close(terminal);
}

TEST_F(HookProgramTest, TheTerminalComesFromTheEnvironmentWhenTheProcessTableHasNone) {
    environment = {"HOME=" + home.path(), "PATH=/usr/bin:/bin", "PWD=/home/dev/shop", "TTY=/dev/ttys009",
                   "TMUX_PANE=%7"};
    Companion companion(socketPath, [](const HookPayload&) { return std::nullopt; });
    expectCleanExit(this->run({"--event", "Stop"}, R"({"session_id":"9b2e","hook_event_name":"Stop"})"));
    const auto payloads = companion.payloads(1);
    ASSERT_EQ(payloads.size(), 1u);
    EXPECT_EQ(payloads[0].source, "claude-code");
    EXPECT_EQ(payloads[0].cwd, "/home/dev/shop");
    EXPECT_EQ(payloads[0].terminal, (TerminalInfo{"terminal", "/dev/ttys009", "%7", std::nullopt}));
    EXPECT_EQ(payloads[0].agentPID, std::nullopt);
}

TEST_F(HookProgramTest, TheStatusLineIsPassedThroughAndItsUsageAndNameAreKept) {
    environment.push_back("CORVANE_STATE_HOME=" + home.file("state"));
    Companion companion(socketPath, [](const HookPayload&) { return std::nullopt; });
    const std::string input = fixture("statusline.json");
    const std::string chained = R"sh(cat >/dev/null; printf '\033[2m%s\033[0m \377\001' "$TERM_PROGRAM")sh";
    const ToolRun run = this->run({"--statusline", "--chain-b64", Base64::encode(std::string_view(chained))}, input);

    expectCleanExit(run);
    EXPECT_EQ(run.output, "\033[2mApple_Terminal\033[0m \377\001");
    const auto usage = UsageSnapshot::load(home.file("state/usage.json"));
    ASSERT_TRUE(usage);
    EXPECT_EQ(usage->fiveHour, (RateLimitWindow{63.5, Date::fromSeconds(1763110800)}));
    EXPECT_EQ(usage->sevenDay, (RateLimitWindow{21, Date::fromSeconds(1763596800)}));
    const auto names = SessionNameCache::load(home.file("state/session-names.json")).names;
    ASSERT_EQ(names.count("9b2e4f61-3c7a-4d18-8e25-6a0f1c9d7b34"), 1u);
    EXPECT_EQ(names.at("9b2e4f61-3c7a-4d18-8e25-6a0f1c9d7b34").name, "Checkout totals");
    companion.stop();
    EXPECT_TRUE(companion.calls(0).empty());  // the status line never talks to the companion
}

TEST_F(HookProgramTest, WithoutAStateHomeTheCachesSitBesideTheSocket) {
    const ToolRun run = this->run({"--statusline"}, fixture("statusline.json"));
    expectCleanExit(run);
    EXPECT_EQ(run.output, "");
    EXPECT_TRUE(home.exists(".local/share/Corvane/usage.json"));
    EXPECT_TRUE(home.exists(".local/share/Corvane/session-names.json"));
}

TEST_F(HookProgramTest, AChainedCommandThatMisbehavesStillEndsWithStatusZero) {
    struct Case {
        const char* name;
        std::string chain;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"fails", Base64::encode(std::string_view("printf 'no git'; exit 2")), "no git"},
        {"never reads its input", Base64::encode(std::string_view("printf ok")), "ok"},
        {"not base64", "%%%", ""},
        {"cannot be found", Base64::encode(std::string_view("/nonexistent/statusline")), ""},
        // Ignores the polite request and leaves a pipeline behind: the whole group is ended.
        {"runs forever", Base64::encode(std::string_view("trap '' TERM; printf partial; sleep 600 | cat")), "partial"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ToolRun run = this->run({"--statusline", "--chain-b64", c.chain}, fixture("statusline.json"));
        expectCleanExit(run);
        EXPECT_EQ(run.output, c.expected);
    }
}

}  // namespace
}  // namespace corvane
