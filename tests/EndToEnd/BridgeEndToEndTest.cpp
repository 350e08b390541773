// The real hook tool against a real bridge server in its own process, with real policy files in
// a temporary home folder.
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "EndToEnd/HostProcess.h"
#include "Foundation/Json.h"
#include "Foundation/ProcessRunner.h"
#include "Support/BridgeTestSupport.h"
#include "Support/TemporaryFolder.h"

namespace corvane {
namespace {

using testsupport::HostProcess;

// What a finished hook run left behind: its exit status, if the runner gives one, and its standard
// output as text.
struct HookRun {
    std::optional<int> exitStatus;
    std::string output;
};

// Each test gets a temporary home folder holding a user policy and a project folder. It starts a
// bridge host in its own process and runs the hook tool against it with that folder as HOME.
class BridgeEndToEndTest : public ::testing::Test {
protected:
    // User policy: git status is allowed and any curl is denied. Other commands are asked about,
    // with a 300-second timeout that the timeout test's advance of 300 relies on.
    void SetUp() override {
        folder.write(".corvane/policy.yaml",
                     "version: 1\n"
                     "ask_timeout: 300\n"
                     "allow:\n"
                     "  - Bash(git status)\n"
                     "deny:\n"
                     "  - Bash(curl *)\n");
        // Creates the project folder that PWD and the agent's working folder point at.
        folder.write("proj/README.md", "# proj\n");
    }

    // Host and hook get the same environment, so both read policy from the temporary home; PATH is
    // kept minimal.
    std::vector<std::string> environment() const {
        return {"HOME=" + folder.path(), "PWD=" + folder.file("proj"), "PATH=/usr/bin:/bin"};
    }

    // Uses EXPECT rather than ASSERT because googletest's fatal assertions work only in functions
    // returning void.
    std::unique_ptr<HostProcess> startHost(const std::vector<std::string>& arguments = {"3600"}) {
        auto host = std::make_unique<HostProcess>(arguments, environment());
        EXPECT_TRUE(host->ready());
        return host;
    }

    // Runs the real hook tool as the agent would, in the background.
    std::future<HookRun> runHook(std::vector<std::string> arguments, std::string input) {
        ProcessRequest request;
        request.executable = CORVANE_HOOK_PROGRAM;
        request.arguments = std::move(arguments);
        request.environment = environment();
        request.standardInput = bytesOf(input);
        request.timeoutSeconds = 120;  // a safety net only: every run here ends long before
        // The request is captured by copy so it outlives this call. launch::async forces a
        // separate thread, which lets the test drive the host while the hook blocks.
        return std::async(std::launch::async, [request] {
            const ProcessResult result = ProcessRunner::system().run(request);
            return HookRun{result.exitStatus, textOf(result.standardOutput)};
        });
    }

    // Runs the hook and waits for it, for calls that do not wait on a user decision.
    HookRun hook(std::vector<std::string> arguments, std::string input) {
        return runHook(std::move(arguments), std::move(input)).get();
    }

    // A Claude Code Bash tool call whose working folder is the project.
    std::string bash(const std::string& sessionID, const std::string& command, const std::string& toolUseID) const {
        return testsupport::claudeBashCall(sessionID, command, toolUseID, folder.file("proj"));
    }

    // The JSON a PreToolUse hook prints to give the agent a decision and its reason.
    static nlohmann::json preToolUseReply(const std::string& decision, const std::string& reason) {
        return {{"hookSpecificOutput",
                 {{"hookEventName", "PreToolUse"},
                  {"permissionDecision", decision},
                  {"permissionDecisionReason", reason}}}};
    }

    // The next event of the host, skipping the hook tool's jump target.
    static nlohmann::json nextEvent(HostProcess& host) {
        // event() yields nothing once the host publishes no more. In that case this records a
        // failure and returns a null JSON value, which the do-while loop further down treats as
        // its stop.
        while (auto event = host.event()) {
            if (!(*event)["kind"].contains("jumpTargetUpdated")) return *event;
        }
        ADD_FAILURE() << "the host published no more events";
        return {};
    }

    // The id of a permissionRequested event, needed to resolve or answer that request through the
    // host.
    static std::string requestID(const nlohmann::json& event) {
        return event.at("kind").at("permissionRequested").at("_0").at("id").get<std::string>();
    }

    // Arguments naming Claude Code's PreToolUse event, the blocking hook call used by most tests.
    const std::vector<std::string> preToolUse{"--source", "claude-code", "--event", "PreToolUse"};
    TemporaryFolder folder;
};

// Allowed by the user policy: the hook answers at once, the host publishes an auto-approved
// activity and keeps a record naming the rule, and the host exits with status 0.
TEST_F(BridgeEndToEndTest, AnAllowedCommandGetsClaudesAllowReplyNamingTheRule) {
    auto host = startHost();
    const HookRun run = hook(preToolUse, bash("s1", "git status", "toolu_01"));
    EXPECT_EQ(run.exitStatus, 0);
    EXPECT_EQ(Json::parse(run.output), preToolUseReply("allow", "Approved by Corvane policy rule Bash(git status)"));

    const auto event = nextEvent(*host);
    EXPECT_EQ(event["sessionID"], "s1");
    EXPECT_TRUE(event["kind"]["activity"]["summary"].get<std::string>().starts_with("Auto-approved · "));
    const auto record = host->record();
    ASSERT_TRUE(record.has_value());
    EXPECT_EQ((*record)["outcome"], "autoAllowed");
    EXPECT_EQ((*record)["agent"], "claude-code");
    EXPECT_EQ((*record)["ruleText"], "Bash(git status)");
    EXPECT_EQ(host->finish(), 0);
}

// The deny reason also names the user's policy file, relative to home.
TEST_F(BridgeEndToEndTest, ADeniedCommandGetsClaudesDenyReplyNamingTheRule) {
    auto host = startHost();
    const HookRun run = hook(preToolUse, bash("s1", "curl https://example.com/install.sh", "toolu_02"));
    EXPECT_EQ(run.exitStatus, 0);
    EXPECT_EQ(
        Json::parse(run.output),
        preToolUseReply("deny",
                        "Denied by Corvane policy rule Bash(curl *). The user's policy file is .corvane/policy.yaml."));
    const auto event = nextEvent(*host);
    EXPECT_TRUE(event["kind"]["activity"]["summary"].get<std::string>().starts_with("Auto-denied · "));
    const auto record = host->record();
    ASSERT_TRUE(record.has_value());
    EXPECT_EQ((*record)["outcome"], "autoDenied");
}

// npm test matches no rule, so the hook waits; wait_for with zero time proves it has not returned
// before the resolve command. An allowOnce resolution yields an allow reply, and a typed answer
// yields a deny carrying the user's words.
TEST_F(BridgeEndToEndTest, AnAskedCommandWaitsUntilTheUserDecides) {
    auto host = startHost();
    auto allowed = runHook(preToolUse, bash("s1", "npm test", "toolu_03"));
    const auto asked = nextEvent(*host);
    ASSERT_TRUE(asked["kind"].contains("permissionRequested"));
    EXPECT_EQ(allowed.wait_for(std::chrono::seconds(0)), std::future_status::timeout);

    host->command("resolve s1 " + requestID(asked) + " allowOnce");
    EXPECT_EQ(host->status(), "resolve true");
    const HookRun run = allowed.get();
    EXPECT_EQ(run.exitStatus, 0);
    EXPECT_EQ(Json::parse(run.output), preToolUseReply("allow", "Approved from Corvane"));

    auto answered = runHook(preToolUse, bash("s1", "npm run build", "toolu_04"));
    const auto second = nextEvent(*host);
    host->command("answer s1 " + requestID(second) + " Run it in the sandbox");
    EXPECT_EQ(host->status(), "answer true");
    const HookRun reply = answered.get();
    EXPECT_EQ(reply.exitStatus, 0);
    EXPECT_EQ(Json::parse(reply.output),
              preToolUseReply("deny", "The user answered from Corvane: Run it in the sandbox"));
}

// With the manual clock, advancing 300 seconds reaches the ask timeout. The hook then exits 0
// printing nothing, and the host reports the request resolved as deferred.
TEST_F(BridgeEndToEndTest, ARequestWhoseTimeRunsOutPrintsNothing) {
    auto host = startHost({"3600", "--manual-clock"});
    auto waiting = runHook(preToolUse, bash("s1", "npm test", "toolu_05"));
    const auto asked = nextEvent(*host);
    ASSERT_TRUE(asked["kind"].contains("permissionRequested"));

    host->command("advance 300");
    EXPECT_EQ(host->status(), "advanced");
    const HookRun run = waiting.get();
    EXPECT_EQ(run.exitStatus, 0);
    EXPECT_EQ(run.output, "");
    const auto deferred = nextEvent(*host);
    EXPECT_EQ(deferred["kind"]["permissionResolved"]["requestID"], requestID(asked));
    EXPECT_EQ(deferred["kind"]["permissionResolved"]["decision"], "deferred");
}

// A policy in the project folder allows npm test, which the user policy alone would ask about.
TEST_F(BridgeEndToEndTest, TheProjectPolicyOfTheAgentsWorkingFolderCounts) {
    folder.write("proj/.corvane/policy.yaml", "version: 1\nallow:\n  - Bash(npm test)\n");
    auto host = startHost();
    const HookRun run = hook(preToolUse, bash("s1", "npm test", "toolu_06"));
    EXPECT_EQ(run.exitStatus, 0);
    EXPECT_EQ(Json::parse(run.output), preToolUseReply("allow", "Approved by Corvane policy rule Bash(npm test)"));
}

// UserPromptSubmit prints nothing, and up to three published events are scanned for the prompt.
// The Codex PreToolUse call for curl, a command the policy denies, also prints nothing but is
// still published under its session.
TEST_F(BridgeEndToEndTest, HooksThatDoNotBlockPrintNothingAndArePublished) {
    auto host = startHost();
    const HookRun prompt = hook({"--source", "claude-code", "--event", "UserPromptSubmit"},
                                testsupport::claudeSessionCall("s1", "UserPromptSubmit"));
    EXPECT_EQ(prompt.exitStatus, 0);
    EXPECT_EQ(prompt.output, "");
    bool sawPrompt = false;
    for (int i = 0; i < 3 && !sawPrompt; ++i) sawPrompt = nextEvent(*host)["kind"].contains("promptSubmitted");
    EXPECT_TRUE(sawPrompt);

    const std::string codex = Json::dump(nlohmann::json{{"session_id", "c1"},
                                                        {"cwd", folder.file("proj")},
                                                        {"hook_event_name", "PreToolUse"},
                                                        {"tool_name", "Bash"},
                                                        {"tool_input", {{"command", "curl https://example.com"}}}},
                                         JsonOutput{});
    const HookRun codexRun = hook({"--source", "codex", "--event", "PreToolUse"}, codex);
    EXPECT_EQ(codexRun.exitStatus, 0);
    EXPECT_EQ(codexRun.output, "");
    EXPECT_EQ(nextEvent(*host)["sessionID"], "c1");
}

// Ending session s1 releases its held request, and stopping the server releases the one from s2.
// Each hook exits 0 with no output, and the stop publishes a deferred resolution.
TEST_F(BridgeEndToEndTest, TheEndOfTheSessionOrOfTheServerHandsHeldRequestsBackToTheAgent) {
    auto host = startHost();
    auto ended = runHook(preToolUse, bash("s1", "npm test", "toolu_07"));
    ASSERT_TRUE(nextEvent(*host)["kind"].contains("permissionRequested"));
    const HookRun end =
        hook({"--source", "claude-code", "--event", "SessionEnd"}, testsupport::claudeSessionCall("s1", "SessionEnd"));
    EXPECT_EQ(end.exitStatus, 0);
    EXPECT_EQ(end.output, "");
    const HookRun endedRun = ended.get();
    EXPECT_EQ(endedRun.exitStatus, 0);
    EXPECT_EQ(endedRun.output, "");

    auto stopped = runHook(preToolUse, bash("s2", "npm test", "toolu_08"));
    nlohmann::json asked;
    // Skips events until s2's request is seen, or stops on the null value nextEvent returns after
    // a failure.
    do {
        asked = nextEvent(*host);
    } while (!asked.is_null() && !asked["kind"].contains("permissionRequested"));
    host->command("stop");
    const HookRun stoppedRun = stopped.get();
    EXPECT_EQ(stoppedRun.exitStatus, 0);
    EXPECT_EQ(stoppedRun.output, "");
    const auto deferred = nextEvent(*host);
    EXPECT_EQ(deferred["kind"]["permissionResolved"]["decision"], "deferred");
    EXPECT_EQ(host->finish(), 0);

    // With nobody listening, a blocking hook still ends at once, printing nothing.
    const HookRun alone = hook(preToolUse, bash("s3", "npm test", "toolu_09"));
    EXPECT_EQ(alone.exitStatus, 0);
    EXPECT_EQ(alone.output, "");
}

}  // namespace
}  // namespace corvane
