// The real hook tool under load: dozens of agent sessions for each core call the companion at
// once while every core is busy. No call may be lost, and each session's events must come out in
// the order its agent made the calls, numbers rising, as the session list needs them.
#include <gtest/gtest.h>
#include <sched.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdint>
#include <latch>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <semaphore>
#include <string>
#include <thread>
#include <vector>

#include "EndToEnd/HostProcess.h"
#include "Foundation/Json.h"
#include "Foundation/ProcessRunner.h"
#include "Integrations/AgentIntegration.h"
#include "Integrations/AgentRegistry.h"
#include "Integrations/HookContext.h"
#include "Support/BridgeTestSupport.h"
#include "Support/TemporaryFolder.h"

namespace corvane {
namespace {

using testsupport::HostProcess;

// The cores this program may run on: those of its affinity (a machine's share given by taskset or
// a container), else all the machine has.
int usableCores() {
    cpu_set_t cores;
    CPU_ZERO(&cores);
    if (::sched_getaffinity(0, sizeof cores, &cores) == 0 && CPU_COUNT(&cores) > 0) return CPU_COUNT(&cores);
    return static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
}

// The load grows with the cores, so that a small machine carries as much per core as a large one:
// sessions for each core (never fewer than the floor, which still makes many sessions overlap),
// and the hook processes running at once, a few for each core, never fewer than a floor either.
constexpr int kSessionsPerCore = 32;
constexpr int kFewestSessions = 64;
constexpr int kCallsAtOncePerCore = 8;
constexpr int kFewestCallsAtOnce = 16;
// What one hook process running takes of this program's descriptors, with room to spare.
constexpr int kDescriptorsPerCall = 8;

// How many hook processes this program can run at once without running out of descriptors (an
// ordinary user's soft limit is often 1,024): the soft limit is first raised as far as the hard
// one allows, and a margin is kept for the host, the reader and the test's own files.
int callsTheDescriptorsAllow() {
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0) return kFewestCallsAtOnce;
    if (limit.rlim_cur < limit.rlim_max) {
        rlimit raised = limit;
        raised.rlim_cur = limit.rlim_max;
        if (::setrlimit(RLIMIT_NOFILE, &raised) == 0) limit = raised;
    }
    const rlim_t usable = std::min<rlim_t>(limit.rlim_cur, 1 << 20);
    return std::max(1, static_cast<int>((usable - std::min<rlim_t>(usable, 128)) / kDescriptorsPerCall));
}

// Programs that keep every core this program may use busy for as long as this lives, each ending
// by itself once the test program has gone, however it ended.
class BusyMachine {
public:
    explicit BusyMachine(int cores) {
        for (int i = 0; i < cores; ++i) {
            std::string shell = "/bin/sh", flag = "-c", loop = "while kill -0 $PPID 2>/dev/null; do :; done";
            char* argv[] = {shell.data(), flag.data(), loop.data(), nullptr};
            pid_t pid = -1;
            if (::posix_spawn(&pid, "/bin/sh", nullptr, nullptr, argv, environ) == 0) pids_.push_back(pid);
        }
    }
    ~BusyMachine() {
        for (const pid_t pid : pids_) ::kill(pid, SIGKILL);
        for (const pid_t pid : pids_) ::waitpid(pid, nullptr, 0);
    }
    BusyMachine(const BusyMachine&) = delete;
    BusyMachine& operator=(const BusyMachine&) = delete;

private:
    std::vector<pid_t> pids_;
};

// One hook call of a session, as the agent makes it, and what the agent must read back.
struct Call {
    std::string source;
    nlohmann::json hook;
    std::string reply;  // "" when the agent gets no answer
};

class BridgeLoadTest : public ::testing::Test {
protected:
    void SetUp() override {
        folder.write(".corvane/policy.yaml",
                     "version: 1\n"
                     "allow:\n"
                     "  - Bash(git status)\n"
                     "deny:\n"
                     "  - Bash(git push *)\n");
        folder.write("code/shop/README.md", "# shop\n");
        project = folder.file("code/shop");
    }

    std::vector<std::string> environment() const {
        return {"HOME=" + folder.path(), "PWD=" + project, "PATH=/usr/bin:/bin"};
    }

    nlohmann::json hook(const std::string& sessionID, const std::string& event, nlohmann::json extra) const {
        nlohmann::json hook{{"session_id", sessionID},
                            {"transcript_path", folder.path() + "/transcripts/" + sessionID + ".jsonl"},
                            {"cwd", project},
                            {"permission_mode", "default"},
                            {"hook_event_name", event}};
        hook.update(extra);
        return hook;
    }

    static nlohmann::json bash(const std::string& command, const std::string& toolUseID) {
        return {{"tool_name", "Bash"},
                {"tool_input", {{"command", command}, {"description", "Runs " + command}}},
                {"tool_use_id", toolUseID}};
    }

    static std::string preToolUseReply(const std::string& decision, const std::string& reason) {
        return Json::dump(nlohmann::json{{"hookSpecificOutput",
                                          {{"hookEventName", "PreToolUse"},
                                           {"permissionDecision", decision},
                                           {"permissionDecisionReason", reason}}}},
                          JsonOutput{});
    }

    // Two calls per session, of four kinds of session: a prompt and then a finished tool call (two
    // calls that do not block, back to back), an allowed command and the end of the turn, a
    // finished tool call and then a denied command, and a Codex turn.
    std::vector<Call> calls(int session) const {
        const std::string id = "load-" + std::to_string(session);
        nlohmann::json finished = bash("npm test", "toolu_" + id);
        finished["tool_response"] = {{"stdout", "Tests: 4 passed"}, {"stderr", ""}};
        switch (session % 4) {
            case 0:
                return {{"claude-code", hook(id, "UserPromptSubmit", {{"prompt", "Fix the login test " + id}}), ""},
                        {"claude-code", hook(id, "PostToolUse", finished), ""}};
            case 1:
                return {{"claude-code", hook(id, "PreToolUse", bash("git status", "toolu_" + id)),
                         preToolUseReply("allow", "Approved by Corvane policy rule Bash(git status)")},
                        {"claude-code", hook(id, "Stop", {{"last_assistant_message", "Done."}}), ""}};
            case 2:
                return {{"claude-code", hook(id, "PostToolUse", finished), ""},
                        {"claude-code", hook(id, "PreToolUse", bash("git push origin main", "toolu_" + id)),
                         preToolUseReply("deny",
                                         "Denied by Corvane policy rule Bash(git push *). The user's policy file is "
                                         ".corvane/policy.yaml.")}};
            default:
                return {{"codex", hook(id, "UserPromptSubmit", {{"prompt", "Bump the version"}}), ""},
                        {"codex", hook(id, "Stop", {{"last_assistant_message", "Bumped."}}), ""}};
        }
    }

    // The kinds of event a call publishes, as its adapter decodes it: a request the policy
    // settles is published as an activity in its place. Jump targets are left out.
    static std::vector<std::string> publishedKinds(const Call& call) {
        const auto adapter = AgentRegistry::shared().find(call.source);
        const HookContext context{call.source, std::nullopt, std::nullopt, std::nullopt, SystemClock().now()};
        std::vector<std::string> kinds;
        for (const AgentEvent& event : adapter->decodeEvents(bytesOf(Json::dump(call.hook, JsonOutput{})), context)) {
            kinds.emplace_back(event.kind.caseName());
        }
        const std::string eventName = call.hook["hook_event_name"].get<std::string>();
        if (adapter->isBlocking(eventName) && !kinds.empty() && kinds.back() == "permissionRequested") {
            kinds.back() = "activity";
        }
        return kinds;
    }

    ProcessRequest request(const Call& call) const {
        ProcessRequest request;
        request.executable = CORVANE_HOOK_PROGRAM;
        request.arguments = {"--source", call.source, "--event", call.hook["hook_event_name"].get<std::string>()};
        request.environment = environment();
        request.standardInput = bytesOf(Json::dump(call.hook, JsonOutput{}));
        request.timeoutSeconds = 600;  // a safety net only
        return request;
    }

    TemporaryFolder folder;
    std::string project;
};

TEST_F(BridgeLoadTest, DozensOfSessionsPerCoreAtOnceOnABusyMachineLoseNoCallAndKeepTheirOrder) {
    const int cores = usableCores();
    const int sessionCount = std::max(kFewestSessions, kSessionsPerCore * cores);
    const int callsAtOnce =
        std::min(std::max(kFewestCallsAtOnce, kCallsAtOncePerCore * cores), callsTheDescriptorsAllow());
    HostProcess host({"3600"}, environment());
    ASSERT_TRUE(host.ready());

    std::vector<std::vector<Call>> sessions;
    std::map<std::string, std::vector<std::string>> expected;
    std::size_t expectedEvents = 0;
    for (int s = 0; s < sessionCount; ++s) {
        sessions.push_back(calls(s));
        auto& kinds = expected["load-" + std::to_string(s)];
        for (const Call& call : sessions.back()) {
            for (std::string& kind : publishedKinds(call)) kinds.push_back(std::move(kind));
        }
        expectedEvents += kinds.size();
    }

    // The host's events are read as they come: a host whose output is not read stops answering.
    std::map<std::string, std::vector<nlohmann::json>> published;
    std::size_t seen = 0;
    std::thread reader([&] {
        while (seen < expectedEvents) {
            const auto event = host.event();
            if (!event) return;
            if ((*event)["kind"].contains("jumpTargetUpdated")) continue;
            published[(*event)["sessionID"].get<std::string>()].push_back(*event);
            ++seen;
        }
    });

    // Every session starts at once; each next call of a session starts once the one before has
    // ended, as an agent makes them. The sessions take turns for the places of the hook processes
    // running at once, so their calls interleave.
    std::vector<std::vector<ProcessResult>> results(sessionCount);
    {
        const BusyMachine busy(cores);
        std::latch go(sessionCount);
        std::counting_semaphore<> places(callsAtOnce);
        std::vector<std::thread> agents;
        for (int s = 0; s < sessionCount; ++s) {
            agents.emplace_back([&, s] {
                go.arrive_and_wait();
                for (const Call& call : sessions[s]) {
                    places.acquire();
                    results[s].push_back(ProcessRunner::system().run(request(call)));
                    places.release();
                }
            });
        }
        for (auto& agent : agents) agent.join();
    }
    reader.join();

    for (int s = 0; s < sessionCount; ++s) {
        for (std::size_t c = 0; c < sessions[s].size(); ++c) {
            SCOPED_TRACE("session " + std::to_string(s) + ", call " + std::to_string(c));
            EXPECT_FALSE(results[s][c].timedOut);
            EXPECT_EQ(results[s][c].exitStatus, 0);
            EXPECT_EQ(textOf(results[s][c].standardOutput), sessions[s][c].reply);
        }
    }
    ASSERT_EQ(seen, expectedEvents) << "events were lost";
    for (const auto& [sessionID, kinds] : expected) {
        SCOPED_TRACE(sessionID);
        std::vector<std::string> kindsPublished;
        std::uint64_t highest = 0;
        for (const nlohmann::json& event : published[sessionID]) {
            kindsPublished.push_back(event["kind"].begin().key());
            const auto sequence = event["sequence"].get<std::uint64_t>();
            EXPECT_GT(sequence, highest);
            highest = sequence;
        }
        EXPECT_EQ(kindsPublished, kinds);
    }
    host.command("stop");
    EXPECT_EQ(host.finish(), 0);
}

}  // namespace
}  // namespace corvane
