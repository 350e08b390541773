/*
 * Tests for the hook tool: how it finds the terminal and agent process above itself in a process
 * table, how it describes the terminal from environment variables, and how a full run relays a
 * hook call to a companion listening on a socket and prints any reply. The run tests build a Host
 * from the fixture's current fields: a temporary home, a map environment, a clock that only tells
 * a time once the table has been captured, and a capture callback that parses kTable. Companion
 * listens at socketPath, answers each payload with the test's lambda, and hands back what it
 * received. PipedProcesses feeds a ParentWatch pipe read ends, so a test ends the agent by closing
 * a write end.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <map>
#include <thread>

#include "Bridge/HookTool.h"
#include "Foundation/FileSystem.h"
#include "Sessions/UsageSnapshot.h"
#include "Support/Companion.h"
#include "Support/TemporaryFolder.h"
#include "Transport/SocketPath.h"

namespace corvane {
namespace {

using testsupport::Companion;
using Args = std::vector<std::string>;

// A login shell on pts/3 runs the agent, which runs a shell, which runs the hook tool (500).
constexpr std::string_view kTable =
    "    1     0 ?        /sbin/init\n"
    "  100     1 ?        sshd: dev@pts/3\n"
    "  110   100 pts/3    -bash\n"
    "  200   110 pts/3    node /usr/local/bin/claude --resume\n"
    "  300   200 ?        /bin/sh -c corvane-hook --source claude-code --event PreToolUse\n"
    "  500   300 ?        /home/dev/.corvane/bin/corvane-hook --source claude-code --event PreToolUse\n"
    "  600   110 pts/3    codex exec 'fix the build'\n"
    "  610   600 pts/3    /home/dev/.corvane/bin/corvane-hook --source codex --event PostToolUse\n"
    "  700     1 ?        /usr/bin/tmux\n"
    "  710   700 ?        /bin/zsh\n"
    "  720   710 ?        /home/dev/.corvane/bin/corvane-hook --event Stop\n"
    // Codex's background server, started from pts/5 and shared by every interactive session.
    "  800     1 pts/5    /usr/local/bin/codex app-server --managed-daemon\n"
    "  810   800 pts/5    /bin/sh -c '/home/dev/.corvane/bin/corvane-hook' --source codex --event SessionStart\n"
    "  820   810 pts/5    /home/dev/.corvane/bin/corvane-hook --source codex --event SessionStart\n"
    // Claude Code's native program.
    "  900   110 pts/3    /home/dev/.local/bin/claude.exe --resume\n"
    "  910   900 ?        /home/dev/.corvane/bin/corvane-hook --source claude-code --event SessionStart\n";

// Each case runs processEnrichment from one pid over kTable, or over no table, and compares the
// terminal and agent pid found. For pid 500 with the claude adapter, its own row and its parent
// 300 have no tty, so the terminal is taken from the agent row 200 (pts/3). The third field of the
// expected value is set only in the shared-server case.
TEST(HookToolEnrichmentTest, FindsTheTerminalAndTheAgentAboveTheTool) {
    const ProcessSnapshot table = ProcessSnapshot::parse(kTable);
    const auto claude = AgentRelayRegistry::shared().find("claude-code");
    const auto codex = AgentRelayRegistry::shared().find("codex");
    struct Case {
        const char* name;
        const AgentRelay* integration;
        std::optional<ProcessSnapshot> snapshot;
        std::int32_t processID;
        HookTool::ProcessEnrichment expected;
    };
    // The cases show the terminal is taken only from the tool's own row or the agent's row, never
    // from another ancestor. With the codex adapter, pid 500 has no codex ancestor, so it gets
    // nothing, even though the shell 110 above it is on pts/3. Pid 720 climbs 710, 700 and 1, and
    // none of them has a tty or an agent.
    const std::vector<Case> cases = {
        {"no terminal of its own: the agent's", claude.get(), table, 500, {"/dev/pts/3", 200}},
        {"own terminal and the agent", codex.get(), table, 610, {"/dev/pts/3", 600}},
        {"no adapter: own terminal only", nullptr, table, 610, {"/dev/pts/3", std::nullopt}},
        {"no agent and no terminal", claude.get(), table, 720, {std::nullopt, std::nullopt}},
        {"another agent's adapter finds nothing", codex.get(), table, 500, {std::nullopt, std::nullopt}},
        {"own entry missing", claude.get(), table, 999, {std::nullopt, std::nullopt}},
        {"no process table", claude.get(), std::nullopt, 500, {std::nullopt, std::nullopt}},
        {"Claude Code's native program", claude.get(), table, 910, {"/dev/pts/3", 900}},
        {"Codex's shared server: neither its terminal nor its process",
         codex.get(),
         table,
         820,
         {std::nullopt, std::nullopt, true}},
    };
    // SCOPED_TRACE labels any failure in this iteration with the case name, so one loop reports
    // each case apart.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(HookTool::processEnrichment(c.integration, c.snapshot, c.processID), c.expected);
    }
}

// The chain is claude at 200, then shells 201 to 209, each the child of the one before. From 208
// the agent is eight parent steps up (208 to 200) and is found. From 209 it is nine steps up and
// is not found.
TEST(HookToolEnrichmentTest, TheAgentIsLookedForAtMostEightStepsUp) {
    std::string text = "  200     1 ?  claude\n";
    // Each row reads "pid ppid ? sh": no tty, with the previous pid as its parent.
    for (int pid = 201; pid <= 209; ++pid) text += std::to_string(pid) + " " + std::to_string(pid - 1) + " ? sh\n";
    const ProcessSnapshot table = ProcessSnapshot::parse(text);
    const auto claude = AgentRelayRegistry::shared().find("claude-code");
    EXPECT_EQ(HookTool::processEnrichment(claude.get(), table, 208).agentPID, 200);
    EXPECT_EQ(HookTool::processEnrichment(claude.get(), table, 209).agentPID, std::nullopt);
}

// TerminalInfo is compared as program, tty, session id and a fourth field that these cases always
// leave empty. The program is TERM_PROGRAM or "terminal". The tty argument wins over TTY. The
// session is ITERM_SESSION_ID unless the program is tmux, in which case it is TMUX_PANE. In the
// last case an empty ITERM_SESSION_ID still counts as set, so it is chosen over "%1". An empty
// TERM_PROGRAM is also kept rather than replaced by "terminal".
TEST(HookToolTerminalTest, DescribesTheTerminalFromTheEnvironment) {
    struct Case {
        const char* name;
        MapEnvironment environment;
        std::optional<std::string> tty;
        TerminalInfo expected;
    };
    const std::vector<Case> cases = {
        {"nothing known", {}, std::nullopt, {"terminal", std::nullopt, std::nullopt, std::nullopt}},
        {"iTerm",
         {{"TERM_PROGRAM", "iTerm.app"}, {"ITERM_SESSION_ID", "w0t1p0:9C1B"}, {"TMUX_PANE", "%3"}},
         "/dev/ttys004",
         {"iTerm.app", "/dev/ttys004", "w0t1p0:9C1B", std::nullopt}},
        {"tmux pane when iTerm names no session",
         {{"TERM_PROGRAM", "tmux"}, {"TMUX_PANE", "%3"}},
         std::nullopt,
         {"tmux", std::nullopt, "%3", std::nullopt}},
        {"tmux started from iTerm: the pane, not the inherited iTerm session",
         {{"TERM_PROGRAM", "tmux"}, {"ITERM_SESSION_ID", "w0t0p0:6A1C"}, {"TMUX_PANE", "%5"}},
         std::nullopt,
         {"tmux", std::nullopt, "%5", std::nullopt}},
        {"TTY when the table gives none",
         {{"TTY", "/dev/pts/9"}},
         std::nullopt,
         {"terminal", "/dev/pts/9", std::nullopt, std::nullopt}},
        {"the table's tty wins over TTY",
         {{"TTY", "/dev/pts/9"}},
         "/dev/pts/3",
         {"terminal", "/dev/pts/3", std::nullopt, std::nullopt}},
        {"empty values are kept",
         {{"TERM_PROGRAM", ""}, {"ITERM_SESSION_ID", ""}, {"TMUX_PANE", "%1"}},
         std::nullopt,
         {"", std::nullopt, "", std::nullopt}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(HookTool::detectTerminal(c.tty, c.environment), c.expected);
    }
}

// Tells the time the hook call was received only once the process table has been read.
class AfterTableClock final : public Clock {
public:
    // The reference ties this clock to the fixture's tableRead, so any receivedAt taken before the
    // capture callback runs comes out as Date{}.
    explicit AfterTableClock(const bool& tableRead) : tableRead_(tableRead) {}
    // A fixed nonzero time after the table is read lets the blocking-call test check that the
    // received time was taken after the capture.
    Date now() const override { return tableRead_ ? Date::fromMilliseconds(1763100000500) : Date{}; }

private:
    // Bound to the fixture member declared just before the clock, so the bool outlives every read.
    const bool& tableRead_;
};

// Reads a named input file from the fixtures folder. It throws when the file is absent, so a test
// fails instead of relaying empty input.
std::string fixture(std::string_view name) {
    auto contents = FileSystem::readFile(std::string(CORVANE_FIXTURES_DIR) + "/HookTool/" + std::string(name));
    if (!contents) throw std::runtime_error("missing fixture " + std::string(name));
    return *contents;
}

// The members depend on their declaration order: the clock binds tableRead, and socketPath is
// derived from an environment whose HOME is the temporary folder.
class HookToolRunTest : public ::testing::Test {
protected:
    TemporaryFolder home;
    // HOME points into the temporary folder, so the default socket path lies under it. PWD and
    // TERM_PROGRAM give the cwd and terminal program the tests expect.
    MapEnvironment environment{{"HOME", home.path()}, {"PWD", "/home/dev/shop"}, {"TERM_PROGRAM", "WezTerm"}};
    bool tableRead = false;
    AfterTableClock clock{tableRead};
    // Computed once from the initial environment. A later environment.set does not move it, so the
    // Companion and the tool keep meeting at the same path.
    std::string socketPath = SocketPath::defaultPath(environment);
    // 500 is the hook tool's row in kTable. Tests change it before calling host().
    std::int32_t processID = 500;

    // Built anew on each call from the fixture's current fields, so a test edits environment or
    // processID first and then calls host().
    HookTool::Host host() {
        return HookTool::Host{
            .environment = environment,
            .clock = clock,
            .registry = AgentRelayRegistry::shared(),
            .runner = ProcessRunner::system(),
            .processID = processID,
            .captureProcesses =
                [this] {
                    // Set before parsing, so the clock and the tests can tell whether, and when,
                    // the table was read.
                    tableRead = true;
                    return std::optional(ProcessSnapshot::parse(kTable));
                },
            .currentDirectory = [] { return std::optional<std::string>("/from/getcwd"); },
        };
    }
};

// The hook input shared by most run tests. Its bytes are expected back unchanged as the payload.
const std::string kPreToolUse =
    R"({"session_id":"9b2e","hook_event_name":"PreToolUse","tool_name":"Bash","tool_input":{"command":"make deploy"}})";

// A deny reply to a blocking claude-code call is printed as hookSpecificOutput JSON. The companion
// sees one connection carrying Hello{1} and then the payload. The payload's cwd comes from PWD
// rather than getcwd. The terminal has the environment's program and the agent row's tty. The
// agent pid is 200, and receivedAt is nonzero, which shows the time was taken after the table.
TEST_F(HookToolRunTest, ABlockingCallCarriesEverythingAndPrintsTheAgentsReply) {
    Companion companion(socketPath, [](const HookPayload&) {
        return BridgeEnvelope(HookDirective{HookDirective::Action::deny, "Denied by rule Bash(make deploy)"});
    });
    const Bytes output = HookTool::run({"corvane-hook", "--source", "claude-code", "--event", "PreToolUse"},
                                       bytesOf(kPreToolUse), host());
    EXPECT_EQ(textOf(output), R"({"hookSpecificOutput":{"hookEventName":"PreToolUse","permissionDecision":"deny",)"
                              R"j("permissionDecisionReason":"Denied by rule Bash(make deploy)"}})j");

    const auto calls = companion.calls(1);
    ASSERT_EQ(calls.size(), 1u);
    ASSERT_EQ(calls[0].envelopes.size(), 2u);
    EXPECT_EQ(calls[0].envelopes[0], BridgeEnvelope(BridgeEnvelope::Hello{1}));
    HookPayload expected;
    expected.source = "claude-code";
    expected.eventName = "PreToolUse";
    expected.wantsDirective = true;
    expected.cwd = "/home/dev/shop";
    expected.terminal = TerminalInfo{"WezTerm", "/dev/pts/3", std::nullopt, std::nullopt};
    expected.agentPID = 200;
    expected.payload = bytesOf(kPreToolUse);
    expected.receivedAt = Date::fromMilliseconds(1763100000500);
    EXPECT_EQ(calls[0].envelopes[1], BridgeEnvelope(expected));
}

// Only a directive that carries an action is printed. An empty HookDirective, an Ack or a Hello
// reply each give empty output. A codex call and a PostToolUse call do not want a directive, so
// nothing is printed even when the companion answers allow, or sends nothing.
TEST_F(HookToolRunTest, WhatComesBackIsPrintedOnlyWhenTheAdapterHasAReply) {
    struct Case {
        const char* name;
        Args arguments;
        std::optional<BridgeEnvelope> answer;
        bool wantsDirective;
        std::string expected;
    };
    // Allow with no reason. For PermissionRequest it is printed as decision.behavior, not as
    // permissionDecision.
    const BridgeEnvelope allow = HookDirective{HookDirective::Action::allow, std::nullopt};
    const std::vector<Case> cases = {
        {"allowed permission request",
         {"corvane-hook", "--event", "PermissionRequest"},
         allow,
         true,
         R"({"hookSpecificOutput":{"decision":{"behavior":"allow"},"hookEventName":"PermissionRequest"}})"},
        {"deferred", {"corvane-hook", "--event", "PreToolUse"}, BridgeEnvelope(HookDirective{}), true, ""},
        {"acknowledged", {"corvane-hook", "--event", "PreToolUse"}, BridgeEnvelope(BridgeEnvelope::Ack{}), true, ""},
        {"hung up", {"corvane-hook", "--event", "PreToolUse"}, BridgeEnvelope(BridgeEnvelope::Hello{}), true, ""},
        {"codex never waits nor prints",
         {"corvane-hook", "--source", "codex", "--event", "PreToolUse"},
         allow,
         false,
         ""},
        {"not blocking: no wait even with nothing coming",
         {"corvane-hook", "--event", "PostToolUse"},
         std::nullopt,
         false,
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new Companion for each case, destroyed at the end of the iteration, so each case
        // checks exactly one payload.
        Companion companion(socketPath, [&](const HookPayload&) { return c.answer; });
        EXPECT_EQ(textOf(HookTool::run(c.arguments, bytesOf(kPreToolUse), host())), c.expected);
        const auto payloads = companion.payloads(1);
        ASSERT_EQ(payloads.size(), 1u);
        EXPECT_EQ(payloads[0].wantsDirective, c.wantsDirective);
    }
}

// With an unknown source the call is still relayed with its source name, but it does not wait and
// names no agent. The terminal has only the environment's program, because pid 500's own row has
// no tty. The allow reply is not printed.
TEST_F(HookToolRunTest, ASourceWithoutAnAdapterIsRelayedWithoutWaitingOrAnAgent) {
    Companion companion(socketPath, [](const HookPayload&) {
        return BridgeEnvelope(HookDirective{HookDirective::Action::allow, std::nullopt});
    });
    EXPECT_EQ(HookTool::run({"corvane-hook", "--source", "cursor", "--event", "beforeShellExecution"},
                            bytesOf(kPreToolUse), host()),
              Bytes{});
    const auto payloads = companion.payloads(1);
    ASSERT_EQ(payloads.size(), 1u);
    EXPECT_EQ(payloads[0].source, "cursor");
    EXPECT_FALSE(payloads[0].wantsDirective);
    EXPECT_EQ(payloads[0].agentPID, std::nullopt);
    EXPECT_EQ(payloads[0].terminal, (TerminalInfo{"WezTerm", std::nullopt, std::nullopt, std::nullopt}));
}

// In its interactive mode Codex starts hooks from a background server shared by all sessions
// (which also hands the hooks its environment, that of the terminal it was started from): the
// call goes on without a process or terminal of the agent rather than with the server's.
TEST_F(HookToolRunTest, AHookFromCodexsSharedServerNamesNoAgentNorTerminal) {
    // These variables are what the shared server passes on from pts/5, yet the expected terminal
    // drops them and even the fixture's TERM_PROGRAM, keeping only the default "terminal".
    environment.set("TMUX_PANE", "%3");
    environment.set("TTY", "/dev/pts/5");
    processID = 820;
    Companion companion(socketPath, [](const HookPayload&) { return std::nullopt; });
    const std::string input = fixture("codex-app-server-sessionstart.json");

    HookTool::run({"corvane-hook", "--source", "codex", "--event", "SessionStart"}, bytesOf(input), host());

    const auto payloads = companion.payloads(1);
    ASSERT_EQ(payloads.size(), 1u);
    EXPECT_EQ(payloads[0].payload, bytesOf(input));
    EXPECT_EQ(payloads[0].agentPID, std::nullopt);
    EXPECT_EQ(payloads[0].terminal, (TerminalInfo{"terminal", std::nullopt, std::nullopt, std::nullopt}));
    // The cwd is still taken from PWD in this case.
    EXPECT_EQ(payloads[0].cwd, "/home/dev/shop");
}

// Claude Code names its project folder and its own process to every hook; neither is taken from
// the environment for an agent that does not.
TEST_F(HookToolRunTest, TheAgentsProjectAndProcessAreTakenOnlyFromTheAgentThatNamesThem) {
    environment.set("PWD", "/home/dev/shop/web");
    environment.set("CLAUDE_PROJECT_DIR", "/home/dev/shop");
    environment.set("CLAUDE_PID", "200");
    struct Case {
        const char* name;
        Args arguments;
        std::optional<std::string> projectRoot;
    };
    const std::vector<Case> cases = {
        {"Claude Code", {"corvane-hook", "--source", "claude-code", "--event", "PostToolUse"}, "/home/dev/shop"},
        {"Codex", {"corvane-hook", "--source", "codex", "--event", "PostToolUse"}, std::nullopt},
        {"no adapter", {"corvane-hook", "--source", "cursor", "--event", "PostToolUse"}, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Companion companion(socketPath, [](const HookPayload&) { return std::nullopt; });
        HookTool::run(c.arguments, bytesOf(kPreToolUse), host());
        const auto payloads = companion.payloads(1);
        ASSERT_EQ(payloads.size(), 1u);
        EXPECT_EQ(payloads[0].projectRoot, c.projectRoot);
        EXPECT_EQ(payloads[0].cwd, "/home/dev/shop/web");
    }

    std::vector<std::optional<std::int32_t>> agents;
    HookTool::Host waiting = host();
    waiting.watchAgent = [&](const std::optional<ProcessSnapshot>&, std::optional<std::int32_t> agent,
                             std::optional<std::int32_t>) {
        agents.push_back(agent);
        // Returning no watch lets the blocking call wait on the companion's reply alone.
        return nullptr;
    };
    // An empty directive answers the blocking PreToolUse, so run returns and the recorded agents
    // can be checked.
    Companion companion(socketPath, [](const HookPayload&) { return BridgeEnvelope(HookDirective{}); });
    HookTool::run({"corvane-hook", "--source", "claude-code", "--event", "PreToolUse"}, bytesOf(kPreToolUse), waiting);
    EXPECT_EQ(agents, (std::vector<std::optional<std::int32_t>>{200}));
}

// The agent's own folders are named in the environment it runs its hooks in, which the companion's
// may lack: every call tells them as set there, whichever agent it is, and nothing when unset.
TEST_F(HookToolRunTest, TheAgentsOwnFoldersAreToldAsItsEnvironmentSetsThem) {
    // With both variables unset, neither field is sent, whatever the source.
    for (const char* source : {"claude-code", "codex"}) {
        SCOPED_TRACE(source);
        Companion unset(socketPath, [](const HookPayload&) { return std::nullopt; });
        HookTool::run({"corvane-hook", "--source", source, "--event", "PostToolUse"}, bytesOf(kPreToolUse), host());
        auto payloads = unset.payloads(1);
        ASSERT_EQ(payloads.size(), 1u);
        EXPECT_EQ(payloads[0].claudeConfigDir, std::nullopt);
        EXPECT_EQ(payloads[0].codexHome, std::nullopt);
    }
    environment.set("CLAUDE_CONFIG_DIR", "/home/dev/.config/claude");
    environment.set("CODEX_HOME", "codex-here");  // told as it is: the companion judges what it names
    // Once set, both folders are sent for both sources, not only for the agent each variable
    // belongs to.
    for (const char* source : {"claude-code", "codex"}) {
        SCOPED_TRACE(source);
        Companion set(socketPath, [](const HookPayload&) { return std::nullopt; });
        HookTool::run({"corvane-hook", "--source", source, "--event", "PostToolUse"}, bytesOf(kPreToolUse), host());
        const auto payloads = set.payloads(1);
        ASSERT_EQ(payloads.size(), 1u);
        EXPECT_EQ(payloads[0].claudeConfigDir, "/home/dev/.config/claude");
        EXPECT_EQ(payloads[0].codexHome, "codex-here");
    }
}

// "--source" with no value falls back to claude-code. No --event leaves eventName empty, so
// nothing waits. With PWD unset, the cwd comes from the currentDirectory callback.
TEST_F(HookToolRunTest, DefaultsWhenFlagsAndPwdAreMissing) {
    environment.unset("PWD");
    Companion companion(socketPath, [](const HookPayload&) { return std::nullopt; });
    HookTool::run({"corvane-hook", "--source"}, bytesOf("{}"), host());
    const auto payloads = companion.payloads(1);
    ASSERT_EQ(payloads.size(), 1u);
    EXPECT_EQ(payloads[0].source, "claude-code");
    EXPECT_EQ(payloads[0].eventName, std::nullopt);
    EXPECT_FALSE(payloads[0].wantsDirective);
    EXPECT_EQ(payloads[0].cwd, "/from/getcwd");
}

// Without a companion nothing is printed. When no socket is there at all, the input is still
// taken (the agent's write must not fail) and nothing else is done; a socket nobody listens on
// is found out by the connection.
TEST_F(HookToolRunTest, WithoutACompanionNothingIsPrinted) {
    // The stale case binds a socket file and closes it, leaving the path with no listener.
    for (const bool staleSocket : {false, true}) {
        SCOPED_TRACE(staleSocket ? "a socket nobody listens on" : "no socket");
        if (staleSocket) {
            // The socket's folder under the temporary home may not exist yet, and bind needs it.
            std::filesystem::create_directories(std::filesystem::path(socketPath).parent_path());
            const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
            const SocketPath::Address address = SocketPath::address(socketPath);
            ASSERT_EQ(::bind(fd, reinterpret_cast<const sockaddr*>(&address.value), address.length), 0);
            ::close(fd);
        }
        for (const Args& arguments :
             {Args{"corvane-hook", "--event", "PreToolUse"}, Args{"corvane-hook", "--event", "Stop"}}) {
            // Reset for each call because the same host() capture callback sets it.
            tableRead = false;
            bool inputRead = false;
            const Bytes output = HookTool::run(
                arguments,
                [&] {
                    inputRead = true;
                    return bytesOf(kPreToolUse);
                },
                host());
            EXPECT_EQ(output, Bytes{});
            EXPECT_TRUE(inputRead);
            // The table is captured only when a socket file exists. With no socket, only the input
            // is drained, for both the blocking PreToolUse call and Stop.
            EXPECT_EQ(tableRead, staleSocket);
        }
    }
}

// The process table needs nothing of the input, so it is read first, while the agent may still
// be writing; the status line needs no process table at all.
TEST_F(HookToolRunTest, AHookCallReadsTheProcessTableBeforeItsInput) {
    // State is kept under the temporary home so the status line writes nothing outside it.
    environment.set("CORVANE_STATE_HOME", home.file("state"));
    Companion companion(socketPath, [](const HookPayload&) { return std::nullopt; });
    struct Case {
        const char* name;
        Args arguments;
        bool tableRead;
    };
    const std::vector<Case> cases = {
        {"hook call", {"corvane-hook", "--event", "PostToolUse"}, true},
        {"status line", {"corvane-hook", "--statusline"}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        tableRead = false;
        std::optional<bool> tableReadFirst;
        HookTool::run(
            c.arguments,
            [&] {
                // Records, at the moment input is requested, whether the capture has already run.
                tableReadFirst = tableRead;
                return bytesOf(R"({"session_id":"9b2e","hook_event_name":"PostToolUse"})");
            },
            host());
        EXPECT_EQ(tableReadFirst, c.tableRead);
        EXPECT_EQ(tableRead, c.tableRead);
    }
    // Only the hook call reaches the companion. The status line sends nothing.
    EXPECT_EQ(companion.payloads(1).size(), 1u);
}

// --statusline selects status-line mode even after --source. --chain-b64 carries a command that is
// run with the input on its stdin, and its output is printed. Here wc -c counts the input, so the
// printed text is the input's size and a newline. The mode also writes usage.json and
// session-names.json under the state folder.
TEST_F(HookToolRunTest, TheStatusLineFlagAnywhereSelectsStatusLineMode) {
    environment.set("CORVANE_STATE_HOME", home.file("state"));
    Companion companion(socketPath, [](const HookPayload&) { return std::nullopt; });
    const std::string input =
        R"({"session_id":"9b2e","session_name":"Deploy","rate_limits":{"seven_day":{"used_percentage":5}}})";
    const Bytes output = HookTool::run({"corvane-hook", "--source", "codex", "--statusline", "--chain-b64",
                                        Base64::encode(std::string_view("printf '%s' \"$(cat)\" | wc -c"))},
                                       bytesOf(input), host());
    EXPECT_EQ(textOf(output), std::to_string(input.size()) + "\n");
    EXPECT_TRUE(home.exists("state/usage.json"));
    EXPECT_TRUE(home.exists("state/session-names.json"));
    // The companion is stopped before calls(0) is read, so the empty result means no connection
    // was made.
    companion.stop();
    EXPECT_TRUE(companion.calls(0).empty());
}

// The processes above the tool of `kTable`: its parent 300, a shell running the tool's command,
// below the agent 200. Their process descriptors are the read ends of pipes the test holds, so
// closing a write end is the end of that process.
class PipedProcesses final : public ParentWatch::System {
public:
    // One pipe each for the agent 200 and the shell 300. Closing a write end makes its read end
    // see end of file, which is how a process is ended here.
    PipedProcesses() {
        for (const std::int32_t pid : {200, 300}) {
            int ends[2];
            // O_CLOEXEC keeps these ends out of any command the tool runs.
            if (::pipe2(ends, O_CLOEXEC) != 0) throw std::runtime_error("pipe2 failed");
            readEnds_[pid] = ends[0];
            writeEnds_[pid] = ends[1];
        }
    }
    // Closes every end still open. Ends already closed by end() are -1 and are skipped.
    ~PipedProcesses() override {
        for (auto* ends : {&readEnds_, &writeEnds_}) {
            for (const auto& [pid, fd] : *ends) {
                if (fd >= 0) ::close(fd);
            }
        }
    }
    // Marking the write end -1 keeps the destructor from closing it a second time.
    void end(std::int32_t pid) {
        ::close(writeEnds_.at(pid));
        writeEnds_.at(pid) = -1;
    }

    // The tool's parent is the shell 300, as in kTable.
    std::int32_t parentID() const override { return 300; }
    // An unknown pid fails with ESRCH and an empty Descriptor. A known pid gets a duplicate, so
    // the watch owns its own descriptor while the test keeps its read end.
    Descriptor openDescriptor(std::int32_t pid) const override {
        if (!readEnds_.contains(pid)) {
            errno = ESRCH;
            return Descriptor();
        }
        return Descriptor(::fcntl(readEnds_.at(pid), F_DUPFD_CLOEXEC, 0));
    }
    // Only 300 has a known parent, the agent 200.
    std::optional<std::int32_t> parentOf(std::int32_t pid) const override {
        return pid == 300 ? std::optional<std::int32_t>(200) : std::nullopt;
    }
    // The shell's command line matches row 300 of kTable: sh -c running the tool's own command.
    std::optional<std::vector<std::string>> arguments(std::int32_t pid) const override {
        if (pid != 300) return std::nullopt;
        return std::vector<std::string>{"/bin/sh", "-c", "corvane-hook --source claude-code --event PreToolUse"};
    }
    std::optional<Membership> membership(std::int32_t) const override { return std::nullopt; }

private:
    std::map<std::int32_t, int> readEnds_;
    std::map<std::int32_t, int> writeEnds_;
};

// A call that waits for a directive watches the agent above the tool from just before it is
// sent, and ends its wait with nothing to print once the agent has gone; a call that does not
// wait watches nothing.
TEST_F(HookToolRunTest, AWaitingCallEndsWhenTheAgentGoesAndOnlyAWaitingCallWatches) {
    PipedProcesses processes;
    std::vector<std::optional<ProcessSnapshot>> handed;
    HookTool::Host host = this->host();
    host.watchAgent = [&](const std::optional<ProcessSnapshot>& table, std::optional<std::int32_t> agent,
                          std::optional<std::int32_t>) {
        handed.push_back(table);
        EXPECT_EQ(agent, std::nullopt);  // no CLAUDE_PID in this environment
        return std::make_unique<ParentWatch>(ParentWatch::Start{300, 200}, processes);
    };
    Companion companion(socketPath, [](const HookPayload&) { return std::nullopt; });

    // The agent goes once the call is held; a tool that waited on would be let go by the
    // companion stopping, after the test's patience.
    bool ended = false;
    // ended is written on this thread and read only after join, which orders the two.
    std::thread agent([&] {
        if (companion.payloadsArrived(1)) processes.end(200);
        ended = companion.connectionsEnded(1);
        if (!ended) companion.stop();
    });
    const Bytes output =
        HookTool::run({"corvane-hook", "--source", "claude-code", "--event", "PreToolUse"}, bytesOf(kPreToolUse), host);
    agent.join();
    EXPECT_TRUE(ended);
    EXPECT_EQ(output, Bytes{});
    // The waiting call asked for one watch and passed the same table it captured.
    ASSERT_EQ(handed.size(), 1u);
    EXPECT_EQ(handed[0], ProcessSnapshot::parse(kTable));

    // A non-blocking event, a codex call and the status line each run without asking for a watch.
    for (const Args& arguments :
         {Args{"corvane-hook", "--event", "PostToolUse"},
          Args{"corvane-hook", "--source", "codex", "--event", "PreToolUse"}, Args{"corvane-hook", "--statusline"}}) {
        HookTool::run(arguments, bytesOf(kPreToolUse), host);
    }
    EXPECT_EQ(handed.size(), 1u);
}

}  // namespace
}  // namespace corvane
