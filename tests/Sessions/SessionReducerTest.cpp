/*
 * Tests SessionState::apply, which folds AgentEvents into a map of AgentSession keyed by session
 * id and returns the ids of other sessions the event ended. Each test builds events with the
 * SessionEvents helper: next() stamps the following event, and at() takes an explicit sequence
 * number and time. The events are applied in order to a fresh or copied state, and the test checks
 * the resulting session fields. The cases cover creation on a first event, the staleness rule on
 * sequence numbers, pending and queued permission cards with their summary lines, question
 * receipts, prompt, title and reply handling, terminal siblings, and a randomized run that checks
 * invariants after every event. SessionState and AgentSession compare with ==, so "nothing
 * changed" is checked by comparing against a copy.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "SessionEvents.h"
#include "Sessions/SessionState.h"

namespace corvane {
namespace {

using testsupport::bashRequest;
using testsupport::editRequest;
using testsupport::questionPrompt;
using testsupport::questionRequest;
using testsupport::requested;
using testsupport::resolved;
using testsupport::SessionEvents;
using K = AgentEvent::Kind;
using D = PermissionDecision;

// Returns the one session a test expects. The size check is non-fatal, so a failure is recorded
// and the test goes on with the first entry.
const AgentSession& only(const SessionState& state) {
    EXPECT_EQ(state.sessions.size(), 1u);
    return state.sessions.begin()->second;
}

// Lists the queued request ids in queue order. An absent queue and an empty one both give an empty
// list, so callers that must tell them apart check has_value separately.
std::vector<std::string> queuedIDs(const AgentSession& s) {
    std::vector<std::string> ids;
    for (const auto& request : s.queuedPermissions.value_or(std::vector<PermissionRequest>{}))
        ids.push_back(request.id);
    return ids;
}

// The first event for an unknown id creates the session, even without a SessionStarted.
TEST(SessionReducer, FirstTypedPromptCreatesARunningSession) {
    SessionEvents events("5f1c0e4a-claude");
    SessionState state;
    // Leading and trailing spaces are trimmed and the inner newline becomes a space, so "  fix the
    // flaky\nlogin test  " is stored as "fix the flaky login test" in both lastPrompt and title.
    const AgentEvent event = events.next(K::PromptSubmitted{"  fix the flaky\nlogin test  "});
    // apply returns the superseded sibling ids, and a lone session has none.
    EXPECT_TRUE(state.apply(event).empty());

    const AgentSession& s = state.sessions.at("5f1c0e4a-claude");
    EXPECT_EQ(s.id, "5f1c0e4a-claude");
    EXPECT_EQ(s.agent, AgentKind::claudeCode);
    // With no SessionStarted, projectName falls back to "session".
    EXPECT_EQ(s.projectName, "session");
    EXPECT_EQ(s.status, SessionStatus::running);
    EXPECT_EQ(s.lastSummary, "Working…");
    EXPECT_EQ(s.lastPrompt, "fix the flaky login test");
    EXPECT_EQ(s.title, "fix the flaky login test");
    EXPECT_EQ(s.titleExplicit, std::nullopt);
    // The first event sets both startedAt and lastActivity to its own time. lastSequence takes its
    // number, and turns stays 0 until a TurnEnded.
    EXPECT_EQ(s.startedAt, event.timestamp);
    EXPECT_EQ(s.lastActivity, event.timestamp);
    EXPECT_EQ(s.lastSequence, event.sequence);
    EXPECT_EQ(s.turns, 0);
}

// A resolution for an unknown session has nothing to resolve, so it creates nothing. A
// SessionEnded still creates the session, already done, taking its agent kind and startedAt from
// that event.
TEST(SessionReducer, UnknownSessionResolutionCreatesNothingButAnEndCreatesADoneSession) {
    SessionEvents events("codex-1", AgentKind::codex);
    SessionState state;
    EXPECT_TRUE(state.apply(events.next(resolved("toolu_1", D::allowOnce))).empty());
    EXPECT_TRUE(state.sessions.empty());

    const AgentEvent ended = events.next(K::SessionEnded{});
    state.apply(ended);
    const AgentSession& s = only(state);
    EXPECT_EQ(s.status, SessionStatus::done);
    EXPECT_EQ(s.projectName, "session");
    EXPECT_EQ(s.agent, AgentKind::codex);
    EXPECT_EQ(s.startedAt, ended.timestamp);
}

// An event whose number is not above the session's last is stale, unless it names a gate.
TEST(SessionReducer, StalenessRule) {
    // Staleness is per session: a later event is compared against this session's lastSequence of
    // 5000.
    SessionEvents events("s");
    SessionState base;
    // Both base events carry number 5000. The request is applied even though it does not exceed
    // the start's number, because gate events skip the check.
    base.apply(events.at(5000, 100000, K::SessionStarted{"corvane", "/work/corvane", std::nullopt}));
    base.apply(events.at(5000, 100000, requested(bashRequest("toolu_1"))));  // same number: a gate, applied
    ASSERT_EQ(only(base).pendingPermission->id, "toolu_1");

    // applied tells whether the state should differ from base. lastSequence is the value expected
    // afterwards.
    struct Case {
        std::string name;
        AgentEvent event;
        bool applied;
        std::uint64_t lastSequence;
    };
    // Any number at or below 5000 is dropped whatever its kind or time, including an end, a
    // receipt dismissal and zero. A gate below 5000 is applied but leaves lastSequence at 5000, so
    // the number only rises. UINT64_MAX is accepted as a plain higher number.
    const std::vector<Case> cases = {
        {"same number", events.at(5000, 200000, K::Activity{"Reading main.cpp"}), false, 5000},
        {"lower number, later time", events.at(4999, 900000, K::Activity{"Reading main.cpp"}), false, 5000},
        {"end with the same number", events.at(5000, 200000, K::SessionEnded{}), false, 5000},
        {"dismissal with a low number", events.at(1, 200000, K::QuestionReceiptDismissed{}), false, 5000},
        {"zero", events.at(0, 200000, K::StatusChanged{SessionStatus::error}), false, 5000},
        {"higher number", events.at(5001, 200000, K::Activity{"Reading main.cpp"}), true, 5001},
        {"request with a lower number", events.at(4000, 200000, requested(bashRequest("toolu_2"))), true, 5000},
        {"resolution with a lower number", events.at(4000, 200000, resolved("toolu_1", D::deny)), true, 5000},
        {"largest number", events.at(UINT64_MAX, 200000, K::TitleChanged{"Refactor"}), true, UINT64_MAX},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from its own copy of base, so the cases stay independent.
        SessionState state = base;
        EXPECT_TRUE(state.apply(c.event).empty());
        if (c.applied) {
            EXPECT_NE(state, base);
            // Every case uses time 200000, so any applied event, a lower-numbered gate included,
            // moves lastActivity there.
            EXPECT_EQ(only(state).lastActivity, Date{200000});
        } else {
            // A stale event leaves the whole state equal to base, not just the session's fields.
            EXPECT_EQ(state, base);  // not even the last activity moves
        }
        EXPECT_EQ(only(state).lastSequence, c.lastSequence);
    }
}

// Order is decided by sequence, not by time. Event 11 is newer, so its summary and number win, but
// its time 4000 is before 5000, so lastActivity keeps the larger value.
TEST(SessionReducer, LastActivityNeverMovesBackwards) {
    SessionEvents events("s");
    SessionState state;
    state.apply(events.at(10, 5000, K::Activity{"a"}));
    state.apply(events.at(11, 4000, K::Activity{"b"}));
    EXPECT_EQ(only(state).lastActivity, Date{5000});
    EXPECT_EQ(only(state).lastSummary, "b");
    EXPECT_EQ(only(state).lastSequence, 11u);
}

// One session's cards through a run of requests and decisions: what waits, what is shown.
TEST(SessionReducer, GateQueueingAndPromotion) {
    // The steps run against one state in order, and each row gives the expected state right after
    // its event.
    SessionEvents events("s");
    // pushAgain and testAgain reuse the ids toolu_2 and toolu_1 with different commands. They show
    // that a repeat of a queued id is ignored, while a repeat of the pending id replaces the shown
    // card.
    PermissionRequest pushAgain = bashRequest("toolu_2", "git push --force");
    PermissionRequest testAgain = bashRequest("toolu_1", "npm test -- --watch");
    const PermissionRequest twoQuestions =
        questionRequest("toolu_3", {questionPrompt("Which branch?", "Branch"), questionPrompt("Squash?")});

    // pending is the id of the card on show. queue distinguishes "absent" from "empty" because
    // queuedPermissions goes back to nullopt rather than to an empty vector.
    struct Step {
        std::string name;
        AgentEvent::Kind kind;
        std::optional<std::string> pending;
        std::optional<std::vector<std::string>> queue;  // absent: no queue at all
        SessionStatus status;
        std::string summary;
    };
    using Q = std::vector<std::string>;
    // While a card is pending, lastSummary is waitingLine of that card plus the queue length, for
    // example two queued gives "Run npm test · 2 more after this". Activity,
    // StatusChanged(running) and TurnEnded all leave the card and needsAttention in place.
    // Resolving a queued id removes just it, and resolving the pending one promotes the queue
    // front. A question card summarises as "Waiting for your answer · 2 questions", and the last
    // decision returns the session to running with "Working…".
    const std::vector<Step> steps = {
        {"start", K::SessionStarted{"corvane", "/work/corvane", std::nullopt}, {}, {}, SessionStatus::idle, ""},
        {"first request",
         requested(bashRequest("toolu_1")),
         "toolu_1",
         {},
         SessionStatus::needsAttention,
         "Run npm test"},
        {"second request queues", requested(bashRequest("toolu_2", "git push")), "toolu_1", Q{"toolu_2"},
         SessionStatus::needsAttention, "Run npm test · 1 more after this"},
        {"question request queues", requested(twoQuestions), "toolu_1", Q{"toolu_2", "toolu_3"},
         SessionStatus::needsAttention, "Run npm test · 2 more after this"},
        {"queued request sent again changes nothing", requested(pushAgain), "toolu_1", Q{"toolu_2", "toolu_3"},
         SessionStatus::needsAttention, "Run npm test · 2 more after this"},
        {"pending request sent again replaces it", requested(testAgain), "toolu_1", Q{"toolu_2", "toolu_3"},
         SessionStatus::needsAttention, "Run npm test -- --watch · 2 more after this"},
        {"activity keeps the card", K::Activity{"Reading package.json"}, "toolu_1", Q{"toolu_2", "toolu_3"},
         SessionStatus::needsAttention, "Run npm test -- --watch · 2 more after this"},
        {"status change keeps the card", K::StatusChanged{SessionStatus::running}, "toolu_1", Q{"toolu_2", "toolu_3"},
         SessionStatus::needsAttention, "Run npm test -- --watch · 2 more after this"},
        {"turn end keeps the card", K::TurnEnded{"Waiting on you."}, "toolu_1", Q{"toolu_2", "toolu_3"},
         SessionStatus::needsAttention, "Run npm test -- --watch · 2 more after this"},
        {"resolving a queued request removes only it", resolved("toolu_2", D::deny), "toolu_1", Q{"toolu_3"},
         SessionStatus::needsAttention, "Run npm test -- --watch · 1 more after this"},
        {"resolving the pending request promotes the next",
         resolved("toolu_1", D::allowOnce),
         "toolu_3",
         {},
         SessionStatus::needsAttention,
         "Waiting for your answer · 2 questions"},
        {"an unknown request id changes nothing",
         resolved("toolu_9", D::deny),
         "toolu_3",
         {},
         SessionStatus::needsAttention,
         "Waiting for your answer · 2 questions"},
        {"the last decision leaves the session working",
         resolved("toolu_3", D::allowOnce),
         {},
         {},
         SessionStatus::running,
         "Working…"},
    };

    SessionState state;
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        state.apply(events.next(step.kind));
        const AgentSession& s = only(state);
        // Maps the pending card to its id, so absence and identity are checked in one expectation.
        EXPECT_EQ(s.pendingPermission ? std::optional(s.pendingPermission->id) : std::nullopt, step.pending);
        // Fails if the queue is left as an empty vector rather than cleared.
        EXPECT_EQ(s.queuedPermissions.has_value(), step.queue.has_value());
        EXPECT_EQ(queuedIDs(s), step.queue.value_or(Q{}));
        EXPECT_EQ(s.status, step.status);
        EXPECT_EQ(s.lastSummary, step.summary);
        // The queued duplicate kept the first command, "git push", rather than the resent "git
        // push --force".
        if (step.name == "queued request sent again changes nothing") {
            EXPECT_EQ(s.queuedPermissions->front().command, "git push");
        }
        if (step.name == "pending request sent again replaces it") {
            // The whole pending request is swapped, not just its id, so the summary shows the new
            // command.
            EXPECT_EQ(*s.pendingPermission, testAgain);
        }
    }
    // Only the TurnEnded step counts a turn, and it counts even though the pending card held the
    // session in needsAttention.
    EXPECT_EQ(only(state).turns, 1);
}

// Each case issues one request and then decides it, and the summary depends on the decision.
// allowOnce and alwaysAllow on a bash card give the running form "Running npm test", while an edit
// has no such form and keeps "Edit core/main.cpp". deny gives "Working…". deferred keeps the
// request's summary, and a deferred question reads "Asks: " plus its first question.
TEST(SessionReducer, SummaryAfterTheLastDecision) {
    struct Case {
        std::string name;
        PermissionRequest request;
        D decision;
        bool questionPending;
        std::string summary;
        SessionStatus status;
    };
    const PermissionRequest bash = bashRequest("toolu_1");
    const PermissionRequest edit = editRequest("toolu_1", "core/main.cpp", "int main() { return 0; }\n");
    const PermissionRequest question = questionRequest("toolu_1", {questionPrompt("Which branch?")});
    const std::vector<Case> cases = {
        {"allow once shows the activity", bash, D::allowOnce, false, "Running npm test", SessionStatus::running},
        {"always allow shows the activity", bash, D::alwaysAllow, false, "Running npm test", SessionStatus::running},
        {"allow without activity shows the summary", edit, D::allowOnce, false, "Edit core/main.cpp",
         SessionStatus::running},
        {"deny", bash, D::deny, false, "Working…", SessionStatus::running},
        {"deferred shows the summary", bash, D::deferred, false, "Run npm test", SessionStatus::running},
        {"allowed question", question, D::allowOnce, false, "Working…", SessionStatus::running},
        {"deferred question", question, D::deferred, false, "Asks: Which branch?", SessionStatus::running},
        {"a pending question takes over", bash, D::allowOnce, true, "Running npm test", SessionStatus::waitingQuestion},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SessionEvents events("s");
        SessionState state;
        // A question asked before the request outlives the permission, so after the decision the
        // status goes back to waitingQuestion instead of running.
        if (c.questionPending) state.apply(events.next(K::QuestionAsked{"Proceed with the migration?"}));
        state.apply(events.next(requested(c.request)));
        // Stops the case if the request did not take the card, since the decision check would then
        // mean nothing.
        ASSERT_EQ(only(state).status, SessionStatus::needsAttention);
        state.apply(events.next(resolved("toolu_1", c.decision)));
        EXPECT_EQ(only(state).lastSummary, c.summary);
        EXPECT_EQ(only(state).status, c.status);
        EXPECT_FALSE(only(state).pendingPermission.has_value());
    }
}

// waitingLine is static and builds the line from a card and a count of cards behind it. A count of
// zero or below adds nothing, which is why 0 and -3 give the same line.
TEST(SessionReducer, WaitingLine) {
    const PermissionRequest bash = bashRequest("toolu_1");
    const PermissionRequest one = questionRequest("toolu_2", {questionPrompt("Which branch?")});
    const PermissionRequest two =
        questionRequest("toolu_3", {questionPrompt("Which branch?"), questionPrompt("Squash?")});
    struct Case {
        // References the local requests above, which outlive the case table.
        const PermissionRequest& card;
        std::int64_t behind;
        std::string line;
    };
    // Question cards read "Waiting for your answer". A one-question card shows no count, and a
    // two-question card adds " · 2 questions" before the queue part, giving "… · 2 questions · 1
    // more after this".
    const std::vector<Case> cases = {
        {bash, 0, "Run npm test"},
        {bash, -3, "Run npm test"},
        {bash, 1, "Run npm test · 1 more after this"},
        {bash, 12, "Run npm test · 12 more after this"},
        {one, 0, "Waiting for your answer"},
        {one, 2, "Waiting for your answer · 2 more after this"},
        {two, 0, "Waiting for your answer · 2 questions"},
        {two, 1, "Waiting for your answer · 2 questions · 1 more after this"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(SessionState::waitingLine(c.card, c.behind), c.line);
    }
}

// Each case seeds an earlier receipt and checks that a new request clears it. It then seeds the
// receipt again and applies the ending, so an expectation equal to earlier means the ending left
// the receipt alone.
TEST(SessionReducer, QuestionReceipts) {
    const PermissionRequest two =
        questionRequest("toolu_q", {questionPrompt("Which branch?", "Branch"), questionPrompt("Squash commits?")});
    const PermissionRequest bash = bashRequest("toolu_q");
    const QuestionReceipt earlier{"Earlier question?", std::nullopt, QuestionReceipt::Reason::ignored, Date{1}};

    struct Case {
        std::string name;
        PermissionRequest request;
        AgentEvent::Kind ending;
        // step is passed with the ending event and picks which question of a multi-question card
        // becomes the receipt.
        std::optional<std::int64_t> step;
        std::optional<QuestionReceipt> expected;  // `at` is filled in with the event's time
    };
    // The lambda leaves `at` at its default, and the loop fills it with the ending's time.
    const auto receipt = [](std::string question, std::optional<std::string> header, QuestionReceipt::Reason reason) {
        return QuestionReceipt{std::move(question), std::move(header), reason, Date{}};
    };
    using R = QuestionReceipt::Reason;
    // Step 1 of two gives the second question, which has no header. A missing, negative,
    // past-the-end, INT64_MAX or INT64_MIN step falls back to the first question with its header
    // "Branch". An answer or a plain tool call makes no receipt. An end on a question card records
    // reason agentExited instead of ignored.
    const std::vector<Case> cases = {
        {"deferred at step 1", two, resolved("toolu_q", D::deferred), 1, receipt("Squash commits?", {}, R::ignored)},
        {"deferred without step",
         two,
         resolved("toolu_q", D::deferred),
         {},
         receipt("Which branch?", "Branch", R::ignored)},
        {"deferred at a negative step", two, resolved("toolu_q", D::deferred), -1,
         receipt("Which branch?", "Branch", R::ignored)},
        {"deferred past the last step", two, resolved("toolu_q", D::deferred), 2,
         receipt("Which branch?", "Branch", R::ignored)},
        {"deferred at the largest step", two, resolved("toolu_q", D::deferred), INT64_MAX,
         receipt("Which branch?", "Branch", R::ignored)},
        {"deferred at the smallest step", two, resolved("toolu_q", D::deferred), INT64_MIN,
         receipt("Which branch?", "Branch", R::ignored)},
        {"answered in the companion", two, resolved("toolu_q", D::allowOnce), {}, earlier},
        {"deferred plain tool call", bash, resolved("toolu_q", D::deferred), {}, earlier},
        {"session ended on a question", two, K::SessionEnded{}, 1, receipt("Squash commits?", {}, R::agentExited)},
        {"session ended on a tool call", bash, K::SessionEnded{}, {}, earlier},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SessionEvents events("s");
        SessionState state;
        state.apply(events.next(K::SessionStarted{"corvane", std::nullopt, std::nullopt}));
        // Seeded straight into the map so the next request's clearing can be observed.
        state.sessions.at("s").questionReceipt = earlier;
        state.apply(events.next(requested(c.request)));
        EXPECT_EQ(only(state).questionReceipt, std::nullopt) << "a new request clears the receipt";
        // Seeded again so that an ending which makes no receipt can be told apart from one that
        // clears it.
        state.sessions.at("s").questionReceipt = earlier;

        const AgentEvent ending = events.next(c.ending, c.step);
        state.apply(ending);
        std::optional<QuestionReceipt> expected = c.expected;
        // Only a newly made receipt takes the event's time. The seeded one keeps Date{1}.
        if (expected && *expected != earlier) expected->at = ending.timestamp;
        EXPECT_EQ(only(state).questionReceipt, expected);
        // Every ending in the table, whether a decision or a session end, removes the pending
        // card.
        EXPECT_FALSE(only(state).pendingPermission.has_value());
    }
}

// The session ends holding a question, a pending question card and a queued bash card. The end
// clears all three gates at once and turns the pending question card into an agentExited receipt.
TEST(SessionReducer, EndingClearsEveryGateAndDismissalClearsTheReceipt) {
    SessionEvents events("s");
    SessionState state;
    state.apply(events.next(K::QuestionAsked{"Deploy now?"}));
    state.apply(events.next(requested(questionRequest("toolu_1", {questionPrompt("Which region?")}))));
    state.apply(events.next(requested(bashRequest("toolu_2"))));
    state.apply(events.next(K::SessionEnded{}));
    const AgentSession& ended = only(state);
    EXPECT_EQ(ended.status, SessionStatus::done);
    // One check covers all three optionals.
    EXPECT_FALSE(ended.pendingPermission || ended.queuedPermissions || ended.pendingQuestion);
    ASSERT_TRUE(ended.questionReceipt.has_value());
    EXPECT_EQ(ended.questionReceipt->reason, QuestionReceipt::Reason::agentExited);

    // A dismissal clears only the receipt and leaves done as it is.
    state.apply(events.next(K::QuestionReceiptDismissed{}));
    EXPECT_FALSE(only(state).questionReceipt.has_value());
    EXPECT_EQ(only(state).status, SessionStatus::done);

    // Done is not final: a later prompt moves the session on.
    state.apply(events.next(K::PromptSubmitted{"one more thing"}));
    EXPECT_EQ(only(state).status, SessionStatus::running);
}

// A question sets waitingQuestion, the summary and pendingQuestion. Activity does not move a
// waiting session back to running, and only the answer does, clearing the question.
TEST(SessionReducer, QuestionsAndTheirAnswers) {
    SessionEvents events("s");
    SessionState state;
    state.apply(events.next(K::QuestionAsked{"Which database should I use?"}));
    EXPECT_EQ(only(state).status, SessionStatus::waitingQuestion);
    EXPECT_EQ(only(state).lastSummary, "Which database should I use?");
    EXPECT_EQ(only(state).pendingQuestion, "Which database should I use?");

    state.apply(events.next(K::Activity{"Reading schema.sql"}));
    EXPECT_EQ(only(state).status, SessionStatus::waitingQuestion) << "a waiting session stays waiting";
    state.apply(events.next(K::QuestionAnswered{"Postgres"}));
    EXPECT_EQ(only(state).status, SessionStatus::running);
    EXPECT_FALSE(only(state).pendingQuestion.has_value());

    state.apply(events.next(requested(bashRequest("toolu_1"))));
    state.apply(events.next(K::QuestionAsked{"Also migrate?"}));
    // A pending permission card outranks a question, so asking or answering one while the card
    // waits leaves needsAttention.
    EXPECT_EQ(only(state).status, SessionStatus::needsAttention);
    state.apply(events.next(K::QuestionAnswered{"yes"}));
    EXPECT_EQ(only(state).status, SessionStatus::needsAttention);
}

// A prompt made only of a system-reminder block counts as no prompt: the session runs but gets no
// lastPrompt or title.
TEST(SessionReducer, PromptsTitlesAndReplies) {
    SessionEvents events("s");
    SessionState state;
    state.apply(events.next(K::SessionStarted{"corvane", "/work/corvane", TerminalInfo{"iTerm.app", "/dev/ttys003"}}));
    state.apply(events.next(K::PromptSubmitted{"<system-reminder>context</system-reminder>"}));
    EXPECT_EQ(only(state).lastSummary, "Working…");
    EXPECT_FALSE(only(state).lastPrompt.has_value());
    EXPECT_FALSE(only(state).title.has_value());
    EXPECT_EQ(only(state).status, SessionStatus::running);

    state.apply(events.next(K::PromptSubmitted{"add a ## heading check to the parser"}));
    // The title keeps the markdown "##", while lastPrompt has it stripped.
    EXPECT_EQ(only(state).title, "add a ## heading check to the parser");
    EXPECT_EQ(only(state).lastPrompt, "add a heading check to the parser");

    // TurnEnded stores the reply with its markdown intact and sets idle.
    state.apply(events.next(K::TurnEnded{"Done — **parser** now checks headings."}));
    EXPECT_EQ(only(state).lastResponse, "Done — **parser** now checks headings.");
    EXPECT_EQ(only(state).status, SessionStatus::idle);
    // A reply that reduces to nothing, and a missing reply, keep the previous response. Each
    // TurnEnded still counts, so three ends give turns 3.
    state.apply(events.next(K::TurnEnded{"```\n```"}));  // an empty line keeps the reply
    EXPECT_EQ(only(state).lastResponse, "Done — **parser** now checks headings.");
    state.apply(events.next(K::TurnEnded{std::nullopt}));
    EXPECT_EQ(only(state).turns, 3);

    // Once set, the title is not replaced by later prompts, and a new prompt clears the previous
    // reply.
    state.apply(events.next(K::PromptSubmitted{"now the tests"}));
    EXPECT_EQ(only(state).title, "add a ## heading check to the parser") << "a title stays";
    EXPECT_FALSE(only(state).lastResponse.has_value());

    // A task-notification prompt sets a summary from its status and does not replace lastPrompt.
    state.apply(events.next(K::PromptSubmitted{
        "<task-notification><status>failed</status><summary>exit code 1</summary></task-notification>"}));
    EXPECT_EQ(only(state).lastSummary, "Background task failed");
    EXPECT_EQ(only(state).lastPrompt, "now the tests");

    // An explicit title overrides the prompt-derived one and marks titleExplicit.
    state.apply(events.next(K::TitleChanged{"Parser headings"}));
    EXPECT_EQ(only(state).title, "Parser headings");
    EXPECT_EQ(only(state).titleExplicit, true);
    state.apply(events.next(K::Metadata{"/home/dev/.claude/projects/corvane/s.jsonl"}));
    EXPECT_EQ(only(state).transcriptPath, "/home/dev/.claude/projects/corvane/s.jsonl");

    // A repeated start keeps the original startedAt. It takes the new project, replaces cwd and
    // terminal even with empty values, and resets status to idle.
    const Date startedAt = *only(state).startedAt;
    state.apply(events.next(K::SessionStarted{"corvane-2", std::nullopt, std::nullopt}));
    EXPECT_EQ(only(state).startedAt, startedAt);
    EXPECT_EQ(only(state).projectName, "corvane-2");
    EXPECT_FALSE(only(state).cwd.has_value());
    EXPECT_FALSE(only(state).terminal.has_value());
    EXPECT_EQ(only(state).status, SessionStatus::idle);
}

// When the reply is only a fenced block, the fence markers go and its lines join with spaces, so
// "```bash\nnpm test\n```" becomes "bash npm test". Compare the empty fence above, which leaves
// nothing and so keeps the old reply.
TEST(SessionReducer, FencedOnlyReplyBecomesTheWholeMessageOnOneLine) {
    SessionEvents events("s");
    SessionState state;
    state.apply(events.next(K::TurnEnded{"```bash\nnpm test\n```"}));
    EXPECT_EQ(only(state).lastResponse, "bash npm test");
    EXPECT_EQ(only(state).turns, 1);
    EXPECT_EQ(only(state).status, SessionStatus::idle);
}

// The agent kind is fixed by the first event. The second event is applied, since its number is the
// largest, yet it does not change the kind.
TEST(SessionReducer, AgentOfASessionNeverChanges) {
    SessionState state;
    state.apply(SessionEvents("s", AgentKind::codex).next(K::Activity{"a"}));
    state.apply(SessionEvents("s", AgentKind::claudeCode).at(UINT64_MAX, 1, K::Activity{"b"}));
    EXPECT_EQ(only(state).agent, AgentKind::codex);
}

// The update merges field by field: absent fields keep their old values and present ones
// overwrite, so only tty changes here.
TEST(SessionReducer, JumpTargetUpdatesOnlyAddFacts) {
    SessionEvents events("s");
    SessionState state;
    state.apply(events.next(
        K::JumpTargetUpdated{JumpTarget{"iTerm.app", "/dev/ttys001", "%4", "com.googlecode.iterm2", 4242}}));
    state.apply(events.next(K::JumpTargetUpdated{JumpTarget{.tty = "/dev/ttys009"}}));
    EXPECT_EQ(only(state).jumpTarget, (JumpTarget{"iTerm.app", "/dev/ttys009", "%4", "com.googlecode.iterm2", 4242}));
}

// Turns stop at INT64_MAX instead of wrapping when one more turn ends.
TEST(SessionReducer, TurnCountStaysAtItsLargestValue) {
    SessionEvents events("s");
    SessionState state;
    state.apply(events.next(K::Activity{"a"}));
    state.sessions.at("s").turns = INT64_MAX;
    state.apply(events.next(K::TurnEnded{}));
    EXPECT_EQ(only(state).turns, INT64_MAX);
}

// A new session of the same agent process in the same terminal ends the older ones there.
TEST(SessionReducer, TerminalSiblings) {
    // A sibling is superseded only when its jump target has the same tty and agentPID, it is not
    // done, and its lastActivity is at or before the new event's 5000. An incoming target lacking
    // tty or agentPID supersedes nothing.
    const JumpTarget here{.terminalApp = "iTerm.app", .tty = "/dev/ttys004", .agentPID = 811};
    struct Sibling {
        std::string id;
        std::optional<JumpTarget> target;
        SessionStatus status;
        double lastActivity;
    };
    struct Case {
        std::string name;
        std::vector<Sibling> others;
        JumpTarget incoming;  // given to session "new" at time 5000
        std::vector<std::string> superseded;
    };
    JumpTarget otherTty = here;
    otherTty.tty = "/dev/ttys005";
    JumpTarget otherPid = here;
    otherPid.agentPID = 812;
    JumpTarget noTty = here;
    noTty.tty.reset();
    JumpTarget noPid = here;
    noPid.agentPID.reset();
    const std::vector<Case> cases = {
        {"older sibling ends", {{"old", here, SessionStatus::running, 4000}}, here, {"old"}},
        {"same time ends", {{"old", here, SessionStatus::idle, 5000}}, here, {"old"}},
        {"later sibling stays", {{"old", here, SessionStatus::idle, 6000}}, here, {}},
        {"done sibling stays", {{"old", here, SessionStatus::done, 4000}}, here, {}},
        {"other tty stays", {{"old", otherTty, SessionStatus::idle, 4000}}, here, {}},
        {"other process stays", {{"old", otherPid, SessionStatus::idle, 4000}}, here, {}},
        {"sibling without jump target stays", {{"old", std::nullopt, SessionStatus::idle, 4000}}, here, {}},
        {"no tty supersedes nothing", {{"old", here, SessionStatus::idle, 4000}}, noTty, {}},
        {"no process supersedes nothing", {{"old", here, SessionStatus::idle, 4000}}, noPid, {}},
        {"several come back in order",
         {{"b-old", here, SessionStatus::needsAttention, 100}, {"a-old", here, SessionStatus::starting, 200}},
         here,
         {"a-old", "b-old"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SessionState state;
        for (const auto& other : c.others) {
            // Every gate and a receipt are filled, so the check shows exactly which fields an
            // ending clears.
            AgentSession s{.id = other.id,
                           .projectName = "corvane",
                           .status = other.status,
                           .lastSummary = "Run npm test",
                           .lastActivity = Date{other.lastActivity},
                           .lastSequence = 1};
            s.jumpTarget = other.target;
            s.pendingPermission = bashRequest("toolu_" + other.id);
            s.queuedPermissions = std::vector{bashRequest("toolu_q_" + other.id)};
            s.pendingQuestion = "Continue?";
            s.questionReceipt = QuestionReceipt{"Which?", std::nullopt, QuestionReceipt::Reason::ignored, Date{1}};
            state.sessions.emplace(s.id, s);
        }
        const SessionState before = state;
        // The event belongs to "new" with number 1. The siblings' own lastSequence of 1 does not
        // make it stale, since staleness is per session. The returned ids come back sorted, so
        // b-old and a-old return as a-old, b-old.
        EXPECT_EQ(state.apply(SessionEvents("new").at(1, 5000, K::JumpTargetUpdated{c.incoming})), c.superseded);
        for (const auto& [id, session] : before.sessions) {
            const bool ended = std::find(c.superseded.begin(), c.superseded.end(), id) != c.superseded.end();
            if (!ended) {
                // A sibling that is not superseded must be exactly unchanged.
                EXPECT_EQ(state.sessions.at(id), session);
                continue;
            }
            // A superseded sibling becomes done and loses its gates, but keeps its lastActivity,
            // lastSequence and receipt.
            AgentSession expected = session;
            expected.status = SessionStatus::done;
            expected.pendingPermission.reset();
            expected.queuedPermissions.reset();
            expected.pendingQuestion.reset();
            EXPECT_EQ(state.sessions.at(id), expected) << "everything else, the receipt included, stays";
        }
    }
}

// Events in any order, duplicated, with any numbers: nothing crashes, the queue invariants
// hold, and an event touches no other session than its own and the siblings it reports.
TEST(SessionReducer, ShuffledEventsKeepEverySessionSound) {
    // The fixed seed makes every run draw the same 5000 events.
    std::mt19937 random(20240611);
    const std::vector<std::string> ids = {"s1", "s2", "s3", "s4"};
    // pick(n) draws uniformly from 0 to n-1.
    const auto pick = [&](std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(random); };
    const auto anyKind = [&]() -> AgentEvent::Kind {
        // Request ids come from only five values, so repeats, duplicates and resolutions of
        // unknown ids happen often.
        const std::string request = "toolu_" + std::to_string(pick(5));
        switch (pick(14)) {
            case 0: return K::SessionStarted{"p", "/w", TerminalInfo{"tmux", "/dev/pts/1", "%1"}};
            case 1: return K::PromptSubmitted{pick(2) ? "<command-name>/x</command-name>" : "do it"};
            case 2: return K::TitleChanged{"t"};
            case 3: return K::Metadata{"/t.jsonl"};
            case 4: return K::Activity{"a"};
            // Draws one of the first seven underlying values of each enum, which covers
            // out-of-place statuses and decisions.
            case 5: return K::StatusChanged{static_cast<SessionStatus>(pick(7))};
            case 6: return K::TurnEnded{"# Done\n- item"};
            case 7:
                return requested(pick(2) ? bashRequest(request)
                                         : questionRequest(request, {questionPrompt("Q1"), questionPrompt("Q2")}));
            case 8: return resolved(request, static_cast<PermissionDecision>(pick(4)));
            case 9: return K::QuestionAsked{"q"};
            case 10: return K::QuestionAnswered{"a"};
            case 11:
                // Two ttys and two pids make matching siblings, and so superseding, common.
                return K::JumpTargetUpdated{JumpTarget{.tty = "/dev/pts/" + std::to_string(pick(2)),
                                                       .agentPID = static_cast<std::int32_t>(pick(2))}};
            case 12: return K::SessionEnded{};
            default: return K::QuestionReceiptDismissed{};
        }
    };

    SessionState state;
    for (int i = 0; i < 5000; ++i) {
        const std::string id = ids[pick(ids.size())];
        // About a quarter of the numbers sit just under UINT64_MAX and the rest are 0 to 199.
        // After a near-max number most later events are stale, while gates still get through.
        const std::uint64_t sequence = pick(4) == 0 ? UINT64_MAX - pick(3) : pick(200);
        // The step is -2 to 2 or absent, so out-of-range steps are exercised.
        const std::optional<std::int64_t> step =
            pick(2) ? std::optional<std::int64_t>(static_cast<std::int64_t>(pick(5)) - 2) : std::nullopt;
        // A fresh SessionEvents for each event means the numbering comes only from at().
        const AgentEvent event = SessionEvents(id).at(sequence, static_cast<double>(pick(1000)), anyKind(), step);
        const SessionState before = state;
        const std::vector<std::string> superseded = state.apply(event);

        // Superseded ids are always returned in sorted order.
        ASSERT_TRUE(std::is_sorted(superseded.begin(), superseded.end()));
        // Invariants after every event: each key matches its session's id; a present queue is
        // non-empty and sits behind a pending card; no request id waits twice; and a pending card
        // forces needsAttention.
        for (const auto& [key, session] : state.sessions) {
            ASSERT_EQ(key, session.id);
            if (session.queuedPermissions) {
                ASSERT_FALSE(session.queuedPermissions->empty());
                ASSERT_TRUE(session.pendingPermission.has_value());
            }
            std::vector<std::string> waiting;
            for (const auto& request : session.waitingPermissions()) waiting.push_back(request.id);
            std::sort(waiting.begin(), waiting.end());
            ASSERT_EQ(std::adjacent_find(waiting.begin(), waiting.end()), waiting.end()) << "duplicate card";
            if (session.pendingPermission) {
                ASSERT_EQ(session.status, SessionStatus::needsAttention);
            }
            // Any other session that was not superseded must be unchanged.
            if (key == id) continue;
            const bool ended = std::find(superseded.begin(), superseded.end(), key) != superseded.end();
            if (!ended) {
                ASSERT_EQ(session, before.sessions.at(key));
            }
        }
        // For the event's own session, lastSequence and lastActivity never go down, whether the
        // event was applied or dropped.
        if (const auto old = before.sessions.find(id); old != before.sessions.end()) {
            ASSERT_GE(state.sessions.at(id).lastSequence, old->second.lastSequence);
            ASSERT_GE(state.sessions.at(id).lastActivity, old->second.lastActivity);
        }
    }
}

}  // namespace
}  // namespace corvane
