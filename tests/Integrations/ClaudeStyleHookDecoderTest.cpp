/*
 * Checks ClaudeStyleHookDecoder, which turns one hook payload into an ordered list of AgentEvent
 * values for a session. decode takes the payload bytes, a HookContext (source, terminal, cwd,
 * agent project root, receive time), the agent kind, and whether the agent gates. A gating agent's
 * tool calls wait on a reply, so they become permission requests. Without gating they become
 * terminal questions, and a later Stop or PostToolUse opens with questionAnswered. decodeCall also
 * returns the tool call the agent runs unasked, and permissionRequest builds a request directly.
 * Fields of the wrong type count as absent.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "Foundation/FileSystem.h"
#include "Foundation/Uuid.h"
#include "Integrations/ClaudeStyleHookDecoder.h"
#include "Model/ToolPhrase.h"
#include "Support/GitWorktree.h"
#include "Support/TemporaryFolder.h"

namespace corvane {
namespace {

using Kind = AgentEvent::Kind;
using ToolPhrase::Moment;

// At 1000 ms, event sequences start at 64,000,001: 1000 ms is 1,000,000 µs, times 64 is
// 64,000,000, plus 1.
constexpr double kReceivedMs = 1000;

// Only the source and receive time are set; each test fills in terminal, cwd or project root as it
// needs.
HookContext context(std::string source = "claude-code", double receivedMs = kReceivedMs) {
    return HookContext{std::move(source), std::nullopt, std::nullopt, std::nullopt, Date::fromMilliseconds(receivedMs)};
}

// gates also picks the agent kind: claudeCode when gating, codex when not.
std::vector<AgentEvent> decode(const nlohmann::json& hook, bool gates = true, const HookContext& ctx = context()) {
    return ClaudeStyleHookDecoder::decode(bytesOf(hook.dump()), ctx, gates ? AgentKind::claudeCode : AgentKind::codex,
                                          gates);
}

// Passes the text through unparsed, so malformed or non-object input reaches the decoder as given.
std::vector<AgentEvent> decodeText(std::string_view text, bool gates = true) {
    return ClaudeStyleHookDecoder::decode(bytesOf(text), context(), AgentKind::claudeCode, gates);
}

// Reads from CORVANE_FIXTURES_DIR/Integrations. A missing file throws, rather than decoding empty
// bytes and failing for the wrong reason.
Bytes fixture(const std::string& name) {
    const auto contents = FileSystem::readFile(std::string(CORVANE_FIXTURES_DIR) + "/Integrations/" + name);
    if (!contents) throw std::runtime_error("missing fixture " + name);
    return bytesOf(*contents);
}

std::vector<std::string> caseNames(const std::vector<AgentEvent>& events) {
    std::vector<std::string> names;
    for (const auto& event : events) names.emplace_back(event.kind.caseName());
    return names;
}

// Throws with the event's actual case name, so a wrong case fails with a readable message instead
// of a null dereference.
template <class Case>
const Case& as(const AgentEvent& event) {
    const Case* value = std::get_if<Case>(&event.kind.value);
    if (value == nullptr) throw std::runtime_error("event is a " + std::string(event.kind.caseName()));
    return *value;
}

// "<tool>-<ms>-" and a UUID in upper case.
bool endsWithUuid(const std::string& id, const std::string& prefix) {
    // rfind at 0 tests for the prefix. 36 is the length of a UUID's text with hyphens. Comparing
    // with uuidString after parsing requires the canonical spelling, not just any parseable one.
    if (id.rfind(prefix, 0) != 0 || id.size() != prefix.size() + 36) return false;
    const std::string tail = id.substr(prefix.size());
    return Uuid::parse(tail).has_value() && tail == Uuid::parse(tail)->uuidString();
}

// The phrase for a tool call while it runs, which the expected activities are built from.
std::string running(std::string_view tool, const nlohmann::json& input) {
    return ToolPhrase::phrase(tool, input, Moment::running);
}

TEST(ClaudeStyleHookDecoder, GatingStopWithTranscriptIsMetadataThenTurnEnded) {
    const auto events = decode({{"session_id", "s1"}, {"hook_event_name", "Stop"}, {"transcript_path", "/t/a.jsonl"}});
    // Gating, so no questionAnswered comes first; the transcript path gives metadata ahead of
    // turnEnded.
    ASSERT_EQ(caseNames(events), (std::vector<std::string>{"metadata", "turnEnded"}));
    // Numbered from the receive time in whole microseconds, 64 numbers to a call.
    EXPECT_EQ(events[0].sequence, 64'000'001u);
    // Each event takes the next number after 64,000,000.
    EXPECT_EQ(events[1].sequence, 64'000'002u);
    EXPECT_EQ(as<Kind::Metadata>(events[0]).transcriptPath, "/t/a.jsonl");
    // The payload has no last_assistant_message, so the turn ends without one.
    EXPECT_EQ(as<Kind::TurnEnded>(events[1]).assistantMessage, std::nullopt);
    for (const auto& event : events) {
        EXPECT_EQ(event.sessionID, "s1");
        EXPECT_EQ(event.agent, AgentKind::claudeCode);
        EXPECT_EQ(event.timestamp, Date::fromMilliseconds(kReceivedMs));
        EXPECT_EQ(event.questionStep, std::nullopt);
    }
}

TEST(ClaudeStyleHookDecoder, NonGatingStopAnswersTheQuestionThenEndsTheTurn) {
    // Received at 1,762,000,000,123.9 ms, a fraction of a millisecond past a whole one.
    const auto events = decode({{"session_id", "s1"}, {"hook_event_name", "Stop"}, {"last_assistant_message", "Done."}},
                               false, context("codex", 1'762'000'000'123.9));
    ASSERT_EQ(caseNames(events), (std::vector<std::string>{"questionAnswered", "turnEnded"}));
    // The empty answer closes whatever question was put to the terminal before the turn ends.
    EXPECT_EQ(as<Kind::QuestionAnswered>(events[0]).answer, "");
    EXPECT_EQ(as<Kind::TurnEnded>(events[1]).assistantMessage, "Done.");
    // 1,762,000,000,123.9 ms is 1,762,000,000,123,900 µs. Times 64 that is
    // 112,768,000,007,929,600, so the events take +1 and +2: the fraction of a millisecond counts.
    EXPECT_EQ(events[0].sequence, 112'768'000'007'929'601u);
    EXPECT_EQ(events[1].sequence, 112'768'000'007'929'602u);
    EXPECT_EQ(events[0].agent, AgentKind::codex);
}

TEST(ClaudeStyleHookDecoder, SessionStartGivesMetadataStartAndTitle) {
    HookContext ctx = context();
    // The terminal from the context reaches sessionStarted unchanged.
    ctx.terminal = TerminalInfo{"iTerm.app", "/dev/ttys003", "w0t0p0:5C6A", std::nullopt};
    // A context cwd that differs from the payload's loses: the project below comes from the
    // payload's cwd.
    ctx.cwd = "/somewhere/else";
    const auto events = decode({{"session_id", "s1"},
                                {"hook_event_name", "SessionStart"},
                                {"transcript_path", "/t/a.jsonl"},
                                {"cwd", "/Users/a/proj"},
                                {"session_title", "Fix login"}},
                               true, ctx);
    ASSERT_EQ(caseNames(events), (std::vector<std::string>{"metadata", "sessionStarted", "titleChanged"}));
    // The project is the last part of the payload's cwd: "/Users/a/proj" gives "proj".
    EXPECT_EQ(as<Kind::SessionStarted>(events[1]), (Kind::SessionStarted{"proj", "/Users/a/proj", ctx.terminal}));
    EXPECT_EQ(as<Kind::TitleChanged>(events[2]).title, "Fix login");
    EXPECT_EQ(events[0].sequence, 64'000'001u);
    EXPECT_EQ(events[1].sequence, 64'000'002u);
    EXPECT_EQ(events[2].sequence, 64'000'003u);
}

TEST(ClaudeStyleHookDecoder, SessionStartProjectIsTheAgentsElseTheWorkingDirectory) {
    struct Row {
        nlohmann::json hook;
        std::optional<std::string> contextCwd;
        std::string project;
        std::optional<std::string> cwd;
        std::optional<std::string> agentProjectRoot = std::nullopt;
    };
    // A trailing slash is ignored, and "/" is its own project. A cwd that is not a string falls
    // back to the context's. With neither, the project is "session" and cwd is empty. A relative
    // cwd gives its last part. An absolute agent project root gives both project and cwd, whether
    // or not the payload's cwd lies under it; the relative root "relative/proj" is ignored.
    const Row rows[] = {
        {{{"cwd", "/Users/a/proj/"}}, std::nullopt, "proj", "/Users/a/proj/"},
        {{{"cwd", "/"}}, std::nullopt, "/", "/"},
        {{{"cwd", 7}}, "/from/context", "context", "/from/context"},
        {nlohmann::json::object(), "/srv/app", "app", "/srv/app"},
        {nlohmann::json::object(), std::nullopt, "session", std::nullopt},
        {{{"cwd", "rel/dir"}}, std::nullopt, "dir", "rel/dir"},
        // A session started again (resumed, cleared) after its shell moved on is the project's.
        {{{"cwd", "/Users/a/proj/sub"}}, "/Users/a/proj/sub", "proj", "/Users/a/proj", "/Users/a/proj"},
        {{{"cwd", "/tmp"}}, std::nullopt, "proj", "/Users/a/proj", "/Users/a/proj"},
        {{{"cwd", "/Users/a/proj/sub"}}, std::nullopt, "sub", "/Users/a/proj/sub", "relative/proj"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.hook.dump());
        nlohmann::json hook = row.hook;
        hook["hook_event_name"] = "SessionStart";
        hook["session_title"] = "";  // empty: no title event
        HookContext ctx = context();
        ctx.cwd = row.contextCwd;
        ctx.agentProjectRoot = row.agentProjectRoot;
        const auto events = decode(hook, true, ctx);
        // Only sessionStarted: there is no transcript path and the title is empty.
        ASSERT_EQ(caseNames(events), std::vector<std::string>{"sessionStarted"});
        EXPECT_EQ(as<Kind::SessionStarted>(events[0]).project, row.project);
        EXPECT_EQ(as<Kind::SessionStarted>(events[0]).cwd, row.cwd);
    }
}

// "claude -w" starts the session in a linked worktree of the project: the session is the main
// checkout's project, whether the agent names the worktree as its project or only runs there.
TEST(ClaudeStyleHookDecoder, ASessionInALinkedWorktreeIsItsMainCheckoutsProjects) {
    TemporaryFolder folder;
    // Lays out a main checkout "shop" and a linked worktree of it inside that checkout.
    const testsupport::GitWorktree git =
        testsupport::layOutGitWorktree(folder, folder.file("shop"), folder.file("shop/.claude/worktrees/feature"));
    // The expected folder is the main checkout's resolved path, as the decoder reports it.
    const std::string main = *FileSystem::realPath(git.main);
    struct Row {
        const char* name;
        std::optional<std::string> agentProjectRoot;
        std::string cwd;
        std::string project;
        std::string folder;
    };
    // When the worktree is named as the root, or the call runs at the worktree's top, the session
    // belongs to "shop" at the main checkout. A subfolder of the worktree with no root named is
    // treated like any other folder and gives "src".
    const Row rows[] = {
        {"the worktree named by the agent", git.worktree, git.worktree + "/src", "shop", main},
        {"the worktree the call runs in", std::nullopt, git.worktree, "shop", main},
        {"a folder inside the worktree, as inside any project", std::nullopt, git.worktree + "/src", "src",
         git.worktree + "/src"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        HookContext ctx = context();
        ctx.agentProjectRoot = row.agentProjectRoot;
        const auto events = decode({{"hook_event_name", "SessionStart"}, {"cwd", row.cwd}}, true, ctx);
        ASSERT_EQ(caseNames(events), std::vector<std::string>{"sessionStarted"});
        EXPECT_EQ(as<Kind::SessionStarted>(events[0]).project, row.project);
        EXPECT_EQ(as<Kind::SessionStarted>(events[0]).cwd, row.folder);
    }
}

TEST(ClaudeStyleHookDecoder, TranscriptEventOnlyForStartPromptAndStop) {
    struct Row {
        std::string event;
        bool metadata;
    };
    // Metadata comes first only for SessionStart, UserPromptSubmit and Stop, and only when the
    // transcript path is not empty.
    const Row rows[] = {{"SessionStart", true},  {"UserPromptSubmit", true}, {"Stop", true},
                        {"SubagentStop", false}, {"PreToolUse", false},      {"Notification", false},
                        {"SessionEnd", false}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.event);
        const auto with = decode({{"hook_event_name", row.event}, {"transcript_path", "/t/a.jsonl"}});
        EXPECT_EQ(with.front().kind.caseName() == "metadata", row.metadata);
        const auto empty = decode({{"hook_event_name", row.event}, {"transcript_path", ""}});
        // An empty transcript path never gives metadata.
        EXPECT_NE(empty.front().kind.caseName(), "metadata");
    }
}

TEST(ClaudeStyleHookDecoder, PromptIsTrimmedAndAnEmptyOneIsWork) {
    struct Row {
        nlohmann::json prompt;
        Kind expected;
    };
    // The prompt is trimmed at both ends. A prompt that is only whitespace, empty, not a string,
    // or null becomes the "Working…" activity instead of a submitted prompt.
    const Row rows[] = {
        {"  Fix the login bug\n", Kind::PromptSubmitted{"Fix the login bug"}},
        {" \n\t \r\n ", Kind::Activity{"Working…"}},
        {"", Kind::Activity{"Working…"}},
        {42, Kind::Activity{"Working…"}},
        {nullptr, Kind::Activity{"Working…"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.prompt.dump());
        const auto events = decode({{"hook_event_name", "UserPromptSubmit"}, {"prompt", row.prompt}});
        ASSERT_EQ(events.size(), 1u);
        EXPECT_EQ(events[0].kind, row.expected);
    }
}

TEST(ClaudeStyleHookDecoder, ToolCallInANonGatingModeIsOnlyActivity) {
    const nlohmann::json input = {{"command", "ls -la"}};
    struct Row {
        std::string mode;
        std::string prefix;
    };
    // In these four modes a PreToolUse is only an activity, gating or not. Only plan adds the
    // "Planning · " prefix.
    const Row rows[] = {{"plan", "Planning · "}, {"bypassPermissions", ""}, {"dontAsk", ""}, {"auto", ""}};
    for (const bool gates : {true, false}) {
        for (const Row& row : rows) {
            SCOPED_TRACE(row.mode + (gates ? " gating" : " not gating"));
            const auto events = decode({{"hook_event_name", "PreToolUse"},
                                        {"tool_name", "Bash"},
                                        {"tool_input", input},
                                        {"permission_mode", row.mode}},
                                       gates);
            ASSERT_EQ(events.size(), 1u);
            EXPECT_EQ(events[0].kind, (Kind::Activity{row.prefix + running("Bash", input)}));
        }
    }
}

TEST(ClaudeStyleHookDecoder, GatingBashCallIsAPermissionRequestNamedByItsCallID) {
    const nlohmann::json hook = {{"hook_event_name", "PreToolUse"},
                                 {"tool_name", "Bash"},
                                 {"tool_input", {{"command", "ls"}}},
                                 {"permission_mode", "default"},
                                 {"tool_use_id", "t1"}};
    const auto events = decode(hook);
    ASSERT_EQ(caseNames(events), std::vector<std::string>{"permissionRequested"});
    const PermissionRequest& request = as<Kind::PermissionRequested>(events[0]).request;
    // The id is the tool, the receive time in ms, and the call id, joined by '-'.
    EXPECT_EQ(request.id, "Bash-1000-t1");
    EXPECT_EQ(request.toolName, "Bash");
    EXPECT_EQ(request.command, "ls");
    // For Bash, the command is both the command and the target.
    EXPECT_EQ(request.target, "ls");
    EXPECT_EQ(request.diff, std::nullopt);
    EXPECT_EQ(request.createdAt, Date::fromMilliseconds(kReceivedMs));
    EXPECT_EQ(request.summary, ToolPhrase::phrase("Bash", hook["tool_input"], Moment::asking));
    EXPECT_EQ(request.activity, ToolPhrase::phrase("Bash", hook["tool_input"], Moment::running));
    EXPECT_EQ(request.refusal, ToolPhrase::phrase("Bash", hook["tool_input"], Moment::refused));

    // A missing, empty or non-string call id each leaves the id to end in a fresh UUID.
    for (const nlohmann::json& callID : {nlohmann::json(), nlohmann::json(""), nlohmann::json(17)}) {
        SCOPED_TRACE(callID.dump());
        nlohmann::json without = hook;
        if (callID.is_null()) {
            without.erase("tool_use_id");
        } else {
            without["tool_use_id"] = callID;
        }
        const auto other = decode(without);
        ASSERT_EQ(other.size(), 1u);
        EXPECT_TRUE(endsWithUuid(as<Kind::PermissionRequested>(other[0]).request.id, "Bash-1000-"));
    }
}

TEST(ClaudeStyleHookDecoder, GatingPermissionRequestIsGatedOnlyWhereTheAgentWouldNotAsk) {
    const nlohmann::json base = {{"hook_event_name", "PermissionRequest"},
                                 {"tool_name", "Bash"},
                                 {"tool_input", {{"command", "rm -rf build"}}},
                                 {"tool_use_id", "t9"}};
    // In default, acceptEdits, with no mode, or with a non-string mode, a PermissionRequest gives
    // no events at all.
    for (const nlohmann::json& mode :
         {nlohmann::json("default"), nlohmann::json("acceptEdits"), nlohmann::json(), nlohmann::json(true)}) {
        SCOPED_TRACE(mode.dump());
        nlohmann::json hook = base;
        if (!mode.is_null()) hook["permission_mode"] = mode;
        EXPECT_TRUE(decode(hook).empty());
    }
    // bypassPermissions is the mode shown here to gate a PermissionRequest.
    nlohmann::json bypass = base;
    bypass["permission_mode"] = "bypassPermissions";
    const auto events = decode(bypass);
    ASSERT_EQ(caseNames(events), std::vector<std::string>{"permissionRequested"});
    const PermissionRequest& request = as<Kind::PermissionRequested>(events[0]).request;
    // The call id is never used here: the id always ends in a fresh UUID.
    EXPECT_TRUE(endsWithUuid(request.id, "Bash-1000-"));
    EXPECT_EQ(request.command, "rm -rf build");
}

TEST(ClaudeStyleHookDecoder, PlanReadyWhateverTheMode) {
    // ExitPlanMode in a PermissionRequest gives the same activity in every mode and never becomes
    // a request.
    for (const char* mode : {"default", "plan", "bypassPermissions"}) {
        SCOPED_TRACE(mode);
        const auto events = decode({{"hook_event_name", "PermissionRequest"},
                                    {"tool_name", "ExitPlanMode"},
                                    {"tool_input", {{"plan", "1. Fix it"}}},
                                    {"permission_mode", mode}});
        ASSERT_EQ(events.size(), 1u);
        EXPECT_EQ(events[0].kind, (Kind::Activity{"Plan ready for review in Claude"}));
    }
}

TEST(ClaudeStyleHookDecoder, GatingExitPlanModeToolCallIsActivity) {
    const nlohmann::json input = {{"plan", "1. Fix it"}};
    // In a PreToolUse, ExitPlanMode is only a running activity, even in default mode.
    const auto events = decode({{"hook_event_name", "PreToolUse"},
                                {"tool_name", "ExitPlanMode"},
                                {"tool_input", input},
                                {"permission_mode", "default"}});
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].kind, (Kind::Activity{running("ExitPlanMode", input)}));
}

TEST(ClaudeStyleHookDecoder, QuestionToolIsGatedOnPreToolUseOnly) {
    const Bytes payload = fixture("pretooluse-askuserquestion.json");
    nlohmann::json hook = nlohmann::json::parse(textOf(payload));
    // Even in bypassPermissions, AskUserQuestion in a PreToolUse is still gated as a request.
    hook["permission_mode"] = "bypassPermissions";
    const auto events = decode(hook);
    ASSERT_EQ(caseNames(events), std::vector<std::string>{"permissionRequested"});
    const PermissionRequest& request = as<Kind::PermissionRequested>(events[0]).request;
    // The id ends in the fixture's tool_use_id, and the summary and questions come from its
    // questions array.
    EXPECT_EQ(request.id, "AskUserQuestion-1000-toolu_01Ask5Qq");
    EXPECT_EQ(request.summary, "Which date library should I use?");
    ASSERT_EQ(request.questions().size(), 2u);
    EXPECT_EQ(request.questions()[1].question, "Which parts should get tests?");
    EXPECT_TRUE(request.questions()[1].multiSelect);
    EXPECT_EQ(request.questions()[0].options[0].detail, "Small, tree-shakeable functions");

    // The same payload sent as a PermissionRequest gives nothing, so a question is gated at most
    // once.
    hook["hook_event_name"] = "PermissionRequest";
    EXPECT_TRUE(decode(hook).empty());
}

TEST(ClaudeStyleHookDecoder, QuestionToolWithoutUsableQuestionsHasTheDefaultSummary) {
    // Null input, an empty object, and questions that are not an array.
    for (const nlohmann::json& input :
         {nlohmann::json(), nlohmann::json::object(), nlohmann::json{{"questions", "?"}}}) {
        SCOPED_TRACE(input.dump());
        // Built directly with a default Date and call id "c", which the summary does not depend
        // on.
        const PermissionRequest request =
            ClaudeStyleHookDecoder::permissionRequest("AskUserQuestion", input, Date{}, std::string("c"));
        EXPECT_EQ(request.summary, "Claude has a question");
        EXPECT_EQ(request.question, std::nullopt);
        EXPECT_TRUE(request.questions().empty());
    }
}

TEST(ClaudeStyleHookDecoder, NonGatingToolCallAsksForApprovalInTheTerminal) {
    const nlohmann::json writeInput = {{"file_path", "/Users/a/proj/NOTES.md"}, {"content", "# Notes\n"}};
    struct Row {
        std::string tool;
        nlohmann::json input;
        std::string expected;
    };
    // Without gating, a tool call asks for approval in the terminal with the running phrase. For
    // Bash that phrase is the command itself, as the second row expects.
    const Row rows[] = {
        {"Write", writeInput, "Approve in terminal · " + running("Write", writeInput)},
        {"Bash", {{"command", "cargo build"}}, "Approve in terminal · cargo build"},
        {"AskUserQuestion", nlohmann::json::object(), "Approve in terminal · " + running("AskUserQuestion", {})},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.tool);
        const auto events =
            decode({{"hook_event_name", "PreToolUse"}, {"tool_name", row.tool}, {"tool_input", row.input}}, false);
        ASSERT_EQ(events.size(), 1u);
        EXPECT_EQ(events[0].kind, (Kind::QuestionAsked{row.expected}));
    }
    // A question in a non-gating mode is still put to the terminal.
    const auto question = decode(
        {{"hook_event_name", "PermissionRequest"}, {"tool_name", "AskUserQuestion"}, {"permission_mode", "plan"}},
        false);
    ASSERT_EQ(question.size(), 1u);
    EXPECT_EQ(question[0].kind.caseName(), "questionAsked");
}

TEST(ClaudeStyleHookDecoder, MissingToolNameIsTool) {
    // A tool name that is not a string becomes "Tool" in both the name and the id.
    const auto events = decode({{"hook_event_name", "PreToolUse"}, {"tool_name", 3}, {"tool_use_id", "x"}});
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(as<Kind::PermissionRequested>(events[0]).request.id, "Tool-1000-x");
    EXPECT_EQ(as<Kind::PermissionRequested>(events[0]).request.toolName, "Tool");
}

TEST(ClaudeStyleHookDecoder, PostToolUseTellsTheFinishedCall) {
    const nlohmann::json input = {{"command", "npm test"}};
    const std::string finished = ToolPhrase::phrase("Bash", input, Moment::finished);
    const nlohmann::json hook = {{"hook_event_name", "PostToolUse"},
                                 {"tool_name", "Bash"},
                                 {"tool_input", input},
                                 {"tool_response", {{"stdout", "ok\n"}, {"stderr", ""}, {"interrupted", false}}}};
    EXPECT_EQ(decode(hook).at(0).kind, (Kind::Activity{finished}));
    // Without gating, questionAnswered comes first to close the terminal question, then the
    // finished activity.
    const auto nonGating = decode(hook, false);
    ASSERT_EQ(caseNames(nonGating), (std::vector<std::string>{"questionAnswered", "activity"}));
    EXPECT_EQ(nonGating[1].kind, (Kind::Activity{finished}));

    // Without a name the phrase uses lower-case "tool", and input that is not an object is taken
    // as null.
    const auto nameless = decode({{"hook_event_name", "PostToolUse"}, {"tool_input", "not an object"}});
    EXPECT_EQ(nameless.at(0).kind, (Kind::Activity{ToolPhrase::phrase("tool", nullptr, Moment::finished)}));
}

TEST(ClaudeStyleHookDecoder, NotificationMessageNamesToolsReadably) {
    // The message's tool names are made readable by ToolPhrase before becoming the activity.
    const std::string message = "Claude needs your permission to use mcp__github__create_pull_request";
    EXPECT_EQ(decode({{"hook_event_name", "Notification"}, {"message", message}}).at(0).kind,
              (Kind::Activity{ToolPhrase::humanizingToolNames(message)}));
    // With no message, the activity is the event's name.
    EXPECT_EQ(decode({{"hook_event_name", "Notification"}}).at(0).kind, (Kind::Activity{"Notification"}));
}

TEST(ClaudeStyleHookDecoder, OtherEventsAndFallbacks) {
    // An event the decoder does not handle, such as PreCompact, becomes an activity named after
    // it. SubagentStop ends a turn. A missing or non-string event name gives an activity named
    // after the source.
    EXPECT_EQ(decode({{"hook_event_name", "SessionEnd"}, {"reason", "exit"}}).at(0).kind, Kind{Kind::SessionEnded{}});
    EXPECT_EQ(decode({{"hook_event_name", "PreCompact"}}).at(0).kind, (Kind::Activity{"PreCompact"}));
    EXPECT_EQ(decode({{"hook_event_name", "SubagentStop"}}).at(0).kind, Kind{Kind::TurnEnded{}});
    EXPECT_EQ(decode(nlohmann::json::object(), false, context("codex")).at(0).kind, (Kind::Activity{"codex"}));
    EXPECT_EQ(decode({{"hook_event_name", 12}}, false, context("codex")).at(0).kind, (Kind::Activity{"codex"}));
}

TEST(ClaudeStyleHookDecoder, SessionIDFallsBackToAgentAndReceiveTime) {
    struct Row {
        nlohmann::json sessionID;
        double receivedMs;
        bool gates;
        std::string expected;
    };
    // A missing or non-string session id becomes the source, '-', and the receive time in seconds:
    // 12000 ms gives "codex-12.0", 12250 gives "codex-12.25", and 1,762,000,000,123 gives
    // "claude-code-1762000000.123". An empty string is kept as it is.
    const Row rows[] = {
        {nullptr, 12000, false, "codex-12.0"},
        {nullptr, 12250, false, "codex-12.25"},
        {nullptr, 1000, true, "claude-code-1.0"},
        {nullptr, 1'762'000'000'123, true, "claude-code-1762000000.123"},
        {42, 12000, false, "codex-12.0"},
        {"", 12000, false, ""},
        {"abc", 12000, false, "abc"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.expected);
        nlohmann::json hook = {{"hook_event_name", "SessionEnd"}};
        if (!row.sessionID.is_null()) hook["session_id"] = row.sessionID;
        const auto events = decode(hook, row.gates, context(row.gates ? "claude-code" : "codex", row.receivedMs));
        EXPECT_EQ(events.at(0).sessionID, row.expected);
    }
}

TEST(ClaudeStyleHookDecoder, TimesOutsideTheRangeNumberWithoutFailing) {
    // A negative time, one far past any date, and NaN each still give two consecutive sequence
    // numbers and no exception.
    for (const double ms : {-5000.0, 1e30, std::numeric_limits<double>::quiet_NaN()}) {
        SCOPED_TRACE(ms);
        const auto events =
            decode({{"hook_event_name", "Stop"}, {"transcript_path", "/t"}}, true, context("claude-code", ms));
        ASSERT_EQ(events.size(), 2u);
        EXPECT_EQ(events[1].sequence, events[0].sequence + 1);
    }
}

TEST(ClaudeStyleHookDecoder, BadInput) {
    // Empty text, non-JSON, truncated JSON, top-level scalars and strings, and two documents in a
    // row all throw.
    for (const char* text : {"", "not json", "{\"session_id\":", "42", "\"PreToolUse\"", "null", "true", "{}{}"}) {
        SCOPED_TRACE(text);
        EXPECT_THROW(decodeText(text), DecodeError);
    }
    // A string that is not UTF-8 throws, even in an otherwise valid payload.
    EXPECT_THROW(decodeText("{\"session_id\":\"caf\xe9\",\"hook_event_name\":\"Stop\"}"), DecodeError);
    // 27 characters take in the NUL after the object, so trailing bytes throw.
    EXPECT_THROW(decodeText(std::string("{\"hook_event_name\":\"Stop\"}\0", 27)), DecodeError);
    // A top-level array is no error: it gives no events, even when it holds a whole payload.
    EXPECT_TRUE(decodeText("[]").empty());
    EXPECT_TRUE(decodeText(R"([{"hook_event_name":"Stop"}])").empty());
    // 100,000 nested brackets throw DecodeError instead of being parsed.
    EXPECT_THROW(decodeText(std::string(100000, '[') + std::string(100000, ']')), DecodeError);

    // Keys of the wrong types count as absent.
    const auto events = decodeText(R"({"session_id":[1],"hook_event_name":"PreToolUse","tool_name":{"x":1},)"
                                   R"("tool_input":["ls"],"tool_use_id":5,"permission_mode":7,"cwd":false})");
    ASSERT_EQ(events.size(), 1u);
    // The array session_id is ignored, so the fallback from source and a 1000 ms receive time is
    // used.
    EXPECT_EQ(events[0].sessionID, "claude-code-1.0");
    const PermissionRequest& request = as<Kind::PermissionRequested>(events[0]).request;
    // The object tool_name becomes "Tool", and the numeric tool_use_id gives a fresh UUID.
    EXPECT_TRUE(endsWithUuid(request.id, "Tool-1000-"));

    const auto bash =
        decodeText(R"({"hook_event_name":"PreToolUse","tool_name":"Bash","tool_input":{"command":["ls"]}})");
    // A command that is an array is no command.
    EXPECT_EQ(as<Kind::PermissionRequested>(bash.at(0)).request.command, std::nullopt);
}

TEST(ClaudeStyleHookDecoder, WrongTypedKeysCountAsAbsentForEveryEvent) {
    struct Row {
        std::string json;
        std::vector<Kind> expected;
    };
    // In every event kind, a field of the wrong type reads as if the key were missing.
    const Row rows[] = {
        {R"({"hook_event_name":"SessionStart","transcript_path":5,"cwd":["/p"],"session_title":{"t":"x"}})",
         {Kind::SessionStarted{"session", std::nullopt, std::nullopt}}},
        {R"({"hook_event_name":"UserPromptSubmit","transcript_path":true,"prompt":{"text":"Fix it"}})",
         {Kind::Activity{"Working…"}}},
        {R"({"hook_event_name":"Stop","transcript_path":null,"last_assistant_message":3})", {Kind::TurnEnded{}}},
        {R"({"hook_event_name":"Notification","message":["Claude is waiting for your input"]})",
         {Kind::Activity{"Notification"}}},
        {R"({"hook_event_name":"PostToolUse","tool_name":1,"tool_input":5})",
         {Kind::Activity{ToolPhrase::phrase("tool", nullptr, Moment::finished)}}},
        {R"({"hook_event_name":"PermissionRequest","tool_name":"Bash","permission_mode":["bypassPermissions"]})", {}},
        {R"({"hook_event_name":"PreToolUse","tool_name":"Bash","permission_mode":{"plan":true},"tool_use_id":"t"})",
         {Kind::PermissionRequested{
             ClaudeStyleHookDecoder::permissionRequest("Bash", nullptr, Date::fromMilliseconds(kReceivedMs), "t")}}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.json);
        std::vector<Kind> kinds;
        for (const AgentEvent& event : decodeText(row.json)) kinds.push_back(event.kind);
        EXPECT_EQ(kinds, row.expected);
    }
}

TEST(ClaudeStyleHookDecoder, RequestFieldsByTool) {
    struct Row {
        std::string tool;
        nlohmann::json input;
        std::optional<std::string> command, target, diff;
    };
    // Bash and any tool with a string command carry it as command and target. Edit and Write
    // target their file_path, with new_string or content as the diff. MultiEdit, Read and
    // NotebookEdit give only a target. Grep, an unknown tool without a command, and a non-string
    // command give none.
    const Row rows[] = {
        {"Bash", {{"command", "git status"}}, "git status", "git status", std::nullopt},
        {"Bash", nlohmann::json::object(), std::nullopt, std::nullopt, std::nullopt},
        {"Edit", {{"file_path", "/p/a.ts"}, {"old_string", "a"}, {"new_string", "b"}}, std::nullopt, "/p/a.ts", "b"},
        {"Write", {{"file_path", "/p/b.md"}, {"content", "# B"}}, std::nullopt, "/p/b.md", "# B"},
        {"Write", {{"file_path", "/p/b.md"}, {"new_string", 3}, {"content", "# B"}}, std::nullopt, "/p/b.md", "# B"},
        {"MultiEdit",
         {{"file_path", "/p/c.ts"}, {"edits", {{{"old_string", "a"}, {"new_string", "b"}}}}},
         std::nullopt,
         "/p/c.ts",
         std::nullopt},
        // File-reading tools name their file, so a rule such as a deny of "Read(*.env)" can match.
        {"Read", {{"file_path", "/p/.env"}}, std::nullopt, "/p/.env", std::nullopt},
        {"Read", nlohmann::json::object(), std::nullopt, std::nullopt, std::nullopt},
        {"NotebookEdit",
         {{"notebook_path", "/p/n.ipynb"}, {"new_source", "x = 1"}},
         std::nullopt,
         "/p/n.ipynb",
         std::nullopt},
        {"Grep", {{"pattern", "TODO"}, {"path", "/p"}}, std::nullopt, std::nullopt, std::nullopt},
        {"mcp__github__create_issue", {{"title", "Bug"}}, std::nullopt, std::nullopt, std::nullopt},
        // A tool that runs a command line, known or not, carries it as the shell tool does.
        {"Monitor", {{"command", "tail -f log"}, {"description", "Watch"}}, "tail -f log", "tail -f log", std::nullopt},
        {"mcp__shell__run", {{"command", "make"}, {"timeout", 5}}, "make", "make", std::nullopt},
        {"Monitor", {{"command", 5}}, std::nullopt, std::nullopt, std::nullopt},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.tool + " " + row.input.dump());
        const PermissionRequest request = ClaudeStyleHookDecoder::permissionRequest(
            row.tool, row.input, Date::fromMilliseconds(1'762'000'000'999.5), "c1");
        EXPECT_EQ(request.id, row.tool + "-1762000000999-c1");
        EXPECT_EQ(request.command, row.command);
        EXPECT_EQ(request.target, row.target);
        EXPECT_EQ(request.diff, row.diff);
        EXPECT_EQ(request.question, std::nullopt);
        EXPECT_TRUE(request.questions().empty());
    }
}

TEST(ClaudeStyleHookDecoder, RealPayloads) {
    struct Row {
        std::string file;
        bool gates;
        std::vector<std::string> kinds;
    };
    // Recorded payloads, each decoded in the mode stated for it.
    const Row rows[] = {
        {"pretooluse-bash.json", true, {"permissionRequested"}},
        {"pretooluse-edit.json", true, {"activity"}},  // in "acceptEdits"
        {"pretooluse-write.json", true, {"permissionRequested"}},
        {"pretooluse-multiedit.json", true, {"permissionRequested"}},
        {"pretooluse-read.json", true, {"permissionRequested"}},
        {"pretooluse-askuserquestion.json", true, {"permissionRequested"}},
        {"pretooluse-exitplanmode.json", true, {"activity"}},
        {"permissionrequest-bash.json", true, {}},
        {"posttooluse-bash.json", true, {"activity"}},
        {"notification.json", true, {"activity"}},
        {"stop.json", true, {"metadata", "turnEnded"}},
        {"sessionstart.json", true, {"metadata", "sessionStarted", "titleChanged"}},
        {"sessionend.json", true, {"sessionEnded"}},
        {"userpromptsubmit.json", true, {"metadata", "promptSubmitted"}},
        {"codex-pretooluse.json", false, {"questionAsked"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.file);
        const auto events = ClaudeStyleHookDecoder::decode(
            fixture(row.file), context(), row.gates ? AgentKind::claudeCode : AgentKind::codex, row.gates);
        EXPECT_EQ(caseNames(events), row.kinds);
        for (std::size_t i = 0; i < events.size(); ++i) {
            // Every file is received at 1000 ms, so events number from 64,000,001 in order.
            EXPECT_EQ(events[i].sequence, 64'000'001u + i);
            // Every file's session id, from the payload or the fallback, contains a '-'.
            EXPECT_NE(events[i].sessionID.find("-"), std::string::npos);
        }
    }
}

TEST(ClaudeStyleHookDecoder, RealPayloadDetails) {
    auto first = [](const std::string& file, bool gates = true) {
        return ClaudeStyleHookDecoder::decode(fixture(file), context(), AgentKind::claudeCode, gates);
    };
    // The Edit fixture is in acceptEdits, so decodeCall reports it as run unasked. Its diff is the
    // new_string.
    const PermissionRequest edit =
        ClaudeStyleHookDecoder::decodeCall(fixture("pretooluse-edit.json"), context(), AgentKind::claudeCode, true)
            .unaskedToolCall.value();
    EXPECT_EQ(edit.id, "Edit-1000-toolu_01Edit4kQn");
    EXPECT_EQ(edit.target, "/Users/ana/proj/src/login.ts");
    EXPECT_EQ(edit.diff, "if (user === undefined)");

    const PermissionRequest read = as<Kind::PermissionRequested>(first("pretooluse-read.json").at(0)).request;
    EXPECT_EQ(read.target, "/Users/ana/proj/.env");

    const auto prompt = first("userpromptsubmit.json");
    EXPECT_EQ(prompt.at(1).kind, (Kind::PromptSubmitted{"Fix the login bug in src/login.ts"}));
    // The session id comes from the payload, not the fallback.
    EXPECT_EQ(prompt.at(1).sessionID, "5f1d2c3e-8a9b-4c7d-9e0f-123456789abc");

    const auto stop = first("stop.json");
    EXPECT_EQ(as<Kind::TurnEnded>(stop.at(1)).assistantMessage,
              "Fixed the null check in src/login.ts; all 4 tests pass.");

    const auto codex =
        ClaudeStyleHookDecoder::decode(fixture("codex-pretooluse.json"), context("codex"), AgentKind::codex, false);
    // Without gating, the codex Bash call becomes a terminal question quoting its command.
    EXPECT_EQ(codex.at(0).kind, (Kind::QuestionAsked{"Approve in terminal · cargo build --release"}));
}

TEST(ClaudeStyleHookDecoder, NonGatingModesAreTheFourWithoutAPrompt) {
    // std::less<> lets the set be searched with a string_view without building a std::string.
    EXPECT_EQ(ClaudeStyleHookDecoder::nonGatingModes(),
              (std::set<std::string, std::less<>>{"bypassPermissions", "dontAsk", "auto", "plan"}));
}

}  // namespace
}  // namespace corvane

namespace corvane {
namespace {

// Which tool calls the agent runs without asking its user, by permission mode: those are only
// reported, but carry the request that deny rules still apply to.
TEST(ClaudeStyleHookDecoder, ToolCallsTheAgentRunsUnaskedCarryTheirRequest) {
    struct Row {
        std::string file;  // captured from Claude Code
        std::string mode;
        std::string tool;
        bool unasked;
    };
    const Row rows[] = {
        {"mode-auto--1440.505-PreToolUse.json", "auto", "Bash", true},
        {"mode-write-ae--1603.337-PreToolUse.json", "acceptEdits", "Write", true},
        {"mode-acceptEdits--1427.698-PreToolUse.json", "acceptEdits", "Bash", false},
        {"par3-2--1536.028-PreToolUse.json", "default", "Read", false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.file);
        const DecodedHookCall call = ClaudeStyleHookDecoder::decodeCall(fixture("claude-code-2.1.346/" + row.file),
                                                                        context(), AgentKind::claudeCode, true);
        // Every fixture gives at least one event, so back() below is valid.
        ASSERT_FALSE(call.events.empty());
        if (row.unasked) {
            ASSERT_TRUE(call.unaskedToolCall.has_value());
            EXPECT_EQ(call.unaskedToolCall->toolName, row.tool);
            // A call run unasked ends with an activity whose text is the request's activity
            // phrase.
            EXPECT_EQ(call.events.back().kind, (Kind::Activity{*call.unaskedToolCall->activity}));
        } else {
            EXPECT_EQ(call.unaskedToolCall, std::nullopt);
            // A call the agent would ask about ends as a permission request, with no unasked call.
            EXPECT_EQ(call.events.back().kind.caseName(), "permissionRequested");
        }
    }
    struct ModeRow {
        std::string mode;
        std::string tool;
        bool unasked;
    };
    // In acceptEdits only the editing tools run unasked. bypassPermissions, dontAsk and plan run
    // every tool shown unasked, and default runs none.
    const ModeRow modes[] = {
        {"default", "Edit", false},
        {"acceptEdits", "Edit", true},
        {"acceptEdits", "MultiEdit", true},
        {"acceptEdits", "NotebookEdit", true},
        {"acceptEdits", "Bash", false},
        {"acceptEdits", "WebFetch", false},
        {"bypassPermissions", "Bash", true},
        {"dontAsk", "Edit", true},
        {"plan", "Read", true},
    };
    for (const ModeRow& row : modes) {
        SCOPED_TRACE(row.mode + " " + row.tool);
        EXPECT_EQ(ClaudeStyleHookDecoder::runsUnasked(row.mode, row.tool), row.unasked);
    }
    // With no mode, no tool counts as run unasked.
    EXPECT_FALSE(ClaudeStyleHookDecoder::runsUnasked(std::nullopt, "Edit"));
}

// Claude Code runs parallel tool calls in parallel hook processes: two calls of one session
// received within one millisecond must both reach the session, in the order received.
TEST(ClaudeStyleHookDecoder, CallsWithinOneMillisecondKeepTheirReceiveOrder) {
    // 1,765,000,000,123.25 ms, and the second call 0.5 ms later at .75: the same millisecond, 500
    // µs apart. At 64 numbers per µs that is 32,000 numbers apart.
    const double at = 1'765'000'000'123.25;
    const auto first = ClaudeStyleHookDecoder::decode(fixture("claude-code-2.1.346/par3-2--1536.028-PreToolUse.json"),
                                                      context("claude-code", at), AgentKind::claudeCode, true);
    const auto second = ClaudeStyleHookDecoder::decode(fixture("claude-code-2.1.346/par3-2--1536.030-PreToolUse.json"),
                                                       context("claude-code", at + 0.5), AgentKind::claudeCode, true);
    ASSERT_FALSE(first.empty());
    ASSERT_FALSE(second.empty());
    // Two calls in one session, decoded in separate calls, still share the session id.
    EXPECT_EQ(first.front().sessionID, second.front().sessionID);
    // The server publishes a jump target one below a call's first event.
    EXPECT_GT(second.front().sequence - 1, first.back().sequence);
}

}  // namespace
}  // namespace corvane
