/*
 * Tests the queries SessionState answers over sessions built by hand rather than by the reducer:
 * display order, the focused and promoted permission gate, pruning of finished sessions, TTL
 * eviction and idle demotion candidates, and the state prepared for restore. Each session is
 * placed at a fixed age before a fixed now, so time limits can be hit to the second. prune changes
 * the state in place and returns how many sessions it removed, while preparedForRestore returns a
 * changed copy.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "SessionEvents.h"
#include "Sessions/SessionState.h"

namespace corvane {
namespace {

using testsupport::bashRequest;

// A fixed now makes every age exact, so limits can be tested at and one second past their edge.
const Date now = Date::fromSeconds(1718000000);

// secondsAgo is subtracted from now, so a negative value puts lastActivity in the future.
AgentSession session(std::string id, SessionStatus status, double secondsAgo) {
    return AgentSession{.id = std::move(id),
                        .agent = AgentKind::claudeCode,
                        .projectName = "corvane",
                        .status = status,
                        .lastSummary = "Working…",
                        .lastActivity = now.addingSeconds(-secondsAgo),
                        .lastSequence = 1};
}

// Only the card is set; the status stays whatever the caller chose.
AgentSession withCard(AgentSession s, std::string requestID) {
    s.pendingPermission = bashRequest(std::move(requestID));
    return s;
}

AgentSession withTarget(AgentSession s, std::optional<std::int32_t> pid, std::optional<std::string> tty) {
    s.jumpTarget = JumpTarget{.terminalApp = "Apple_Terminal", .tty = std::move(tty), .agentPID = pid};
    return s;
}

// Sessions are keyed by their own id.
SessionState stateOf(std::vector<AgentSession> list) {
    SessionState state;
    for (auto& s : list) state.sessions.emplace(s.id, std::move(s));
    return state;
}

std::vector<std::string> idsOf(const std::vector<AgentSession>& list) {
    std::vector<std::string> ids;
    for (const auto& s : list) ids.push_back(s.id);
    return ids;
}

// Sorted ids are used for queries whose result order is not under test.
std::vector<std::string> sortedIDs(const std::vector<AgentSession>& list) {
    auto ids = idsOf(list);
    std::sort(ids.begin(), ids.end());
    return ids;
}

TEST(SessionQueries, DisplayOrder) {
    const SessionState state = stateOf({
        session("running-now", SessionStatus::running, 0),
        session("attention-yesterday", SessionStatus::needsAttention, 86400),
        session("question", SessionStatus::waitingQuestion, 10),
        session("starting-older", SessionStatus::starting, 30),
        session("idle-b", SessionStatus::idle, 60),
        session("idle-a", SessionStatus::idle, 60),
        session("error-new", SessionStatus::error, 0),
        session("done-old", SessionStatus::done, 99999),
    });
    // Status outranks age, as a needsAttention session from a day ago comes before one running
    // now, and the two idle sessions of equal age fall back to id order.
    EXPECT_EQ(idsOf(state.ordered()),
              (std::vector<std::string>{"question", "attention-yesterday", "running-now", "starting-older", "idle-a",
                                        "idle-b", "done-old", "error-new"}));
}

TEST(SessionQueries, DisplayOrderSurvivesTimesThatAreNotNumbers) {
    SessionState state = stateOf({session("a", SessionStatus::idle, 1), session("b", SessionStatus::idle, 2),
                                  session("c", SessionStatus::idle, 3)});
    // Comparisons with NaN are all false; the query must still return all three sessions.
    state.sessions.at("b").lastActivity = Date{std::numeric_limits<double>::quiet_NaN()};
    EXPECT_EQ(state.ordered().size(), 3u);
}

TEST(SessionQueries, FocusedGateAndShownCards) {
    // A running session without a card offers no gate.
    EXPECT_EQ(stateOf({session("a", SessionStatus::running, 0)}).focusedGate(), std::nullopt);

    // Made outside the reducer: only an idle session holds a card.
    EXPECT_EQ(
        stateOf({withCard(session("a", SessionStatus::idle, 0), "toolu_1"), session("b", SessionStatus::running, 0)})
            .focusedGate(),
        (SessionState::FocusedGate{"a", "toolu_1"}));

    const SessionState state = stateOf({withCard(session("older", SessionStatus::needsAttention, 50), "toolu_1"),
                                        withCard(session("newer", SessionStatus::needsAttention, 5), "toolu_2"),
                                        session("plain", SessionStatus::running, 0)});
    // Of two sessions holding cards, the focus goes to the one with the latest activity, 5 seconds
    // ago against 50.
    EXPECT_EQ(state.focusedGate(), (SessionState::FocusedGate{"newer", "toolu_2"}));
    // shownCards maps each card-holding session to its request id, and both sessions count toward
    // attention.
    EXPECT_EQ(state.shownCards(), (std::map<std::string, std::string>{{"newer", "toolu_2"}, {"older", "toolu_1"}}));
    EXPECT_EQ(state.attentionCount(), 2);
}

TEST(SessionQueries, PromotedGate) {
    SessionState state = stateOf({withCard(session("a", SessionStatus::needsAttention, 10), "toolu_1"),
                                  withCard(session("b", SessionStatus::needsAttention, 20), "toolu_5"),
                                  session("c", SessionStatus::running, 0)});
    const auto shown = state.shownCards();
    // Against the same snapshot, or an empty one, nothing is promoted.
    EXPECT_EQ(state.promotedGate(shown), std::nullopt);
    EXPECT_EQ(state.promotedGate({}), std::nullopt);

    // b's card was replaced by the next one in its queue; c's first card is new.
    state.sessions.at("b").pendingPermission = bashRequest("toolu_6");
    state.sessions.at("c") = withCard(state.sessions.at("c"), "toolu_9");
    state.sessions.at("c").status = SessionStatus::needsAttention;
    // Only a session already in the snapshot whose request id changed is promoted; c's card is new
    // but c was not shown before, so b is chosen.
    EXPECT_EQ(state.promotedGate(shown), (SessionState::FocusedGate{"b", "toolu_6"}));

    // A session whose card is gone is passed over.
    state.sessions.at("b").pendingPermission.reset();
    // With b's card gone nothing is promoted, even though c still holds a new card.
    EXPECT_EQ(state.promotedGate(shown), std::nullopt);
}

TEST(SessionQueries, PruneRemovesOnlyOldFinishedSessions) {
    SessionState state = stateOf(
        {session("done-at-limit", SessionStatus::done, 3600), session("done-past-limit", SessionStatus::done, 3601),
         session("done-in-future", SessionStatus::done, -500), session("error-ancient", SessionStatus::error, 1e9),
         session("idle-ancient", SessionStatus::idle, 1e9)});
    // Only done-past-limit is removed: the limit is inclusive at 3600 seconds, a done session in
    // the future is kept, and error and idle sessions are never pruned however old; a second prune
    // removes none.
    EXPECT_EQ(state.prune(now, 3600), 1);
    EXPECT_FALSE(state.sessions.contains("done-past-limit"));
    EXPECT_EQ(state.sessions.size(), 4u);
    EXPECT_EQ(state.prune(now, 3600), 0);
}

TEST(SessionQueries, TtlEvictionCandidates) {
    const SessionState state = stateOf({
        withTarget(session("shared-1", SessionStatus::idle, 7200), 501, "/dev/ttys001"),
        withTarget(session("shared-2", SessionStatus::idle, 7200), 501, "/dev/ttys002"),
        withTarget(session("own-process", SessionStatus::idle, 7200), 502, "/dev/ttys003"),
        withTarget(session("no-tty", SessionStatus::running, 7200), 503, std::nullopt),
        withTarget(session("no-pid", SessionStatus::starting, 7200), std::nullopt, "/dev/ttys004"),
        session("no-target", SessionStatus::error, 7200),
        session("no-target-recent", SessionStatus::idle, 60),
        session("question", SessionStatus::waitingQuestion, 7200),
        session("attention", SessionStatus::needsAttention, 7200),
        session("done", SessionStatus::done, 7200),
        // A finished session still counts as a user of its process.
        withTarget(session("done-sharing", SessionStatus::done, 7200), 504, "/dev/ttys005"),
        withTarget(session("sharing-with-done", SessionStatus::idle, 7200), 504, "/dev/ttys006"),
    });
    // Among the sessions older than the TTL, question, attention and done ones are never
    // candidates; the others are, unless the session has both a pid and a tty and no other session
    // shares that pid, which spares own-process alone, while sharing-with-done qualifies because a
    // done session holds pid 504.
    EXPECT_EQ(sortedIDs(state.ttlEvictionCandidates(now, 3600)),
              (std::vector<std::string>{"no-pid", "no-target", "no-tty", "shared-1", "shared-2", "sharing-with-done"}));
}

TEST(SessionQueries, IdleDemotionCandidates) {
    const SessionState state = stateOf(
        {session("running-old", SessionStatus::running, 700), session("starting-old", SessionStatus::starting, 700),
         session("running-new", SessionStatus::running, 10), session("idle-old", SessionStatus::idle, 1e6),
         session("error-old", SessionStatus::error, 1e6)});
    // Only running and starting sessions older than 600 seconds are demoted; running-new is 10
    // seconds old, and idle and error sessions are skipped at any age.
    EXPECT_EQ(sortedIDs(state.idleDemotionCandidates(now, 600)),
              (std::vector<std::string>{"running-old", "starting-old"}));
}

TEST(SessionQueries, PreparedForRestore) {
    AgentSession waiting = withCard(session("waiting", SessionStatus::needsAttention, 100), "toolu_1");
    waiting.queuedPermissions = std::vector{bashRequest("toolu_2")};
    waiting.pendingQuestion = "Proceed?";
    waiting.questionReceipt = QuestionReceipt{"Which?", std::nullopt, QuestionReceipt::Reason::ignored, Date{1}};
    waiting.lastSummary = "Run npm test · 1 more after this";

    AgentSession notified = session("notified", SessionStatus::running, 100);
    notified.lastPrompt = "<task-notification><status>completed</status></task-notification>";
    notified.title = "<system-reminder>derived from injected text";

    AgentSession tagged = session("tagged", SessionStatus::waitingQuestion, 100);
    tagged.lastPrompt = "  <system-reminder>x</system-reminder>\n  # fix   the\nparser";
    tagged.title = "<command-name>/review</command-name>";
    tagged.titleExplicit = true;

    AgentSession plain = session("plain", SessionStatus::starting, 100);
    plain.lastPrompt = "<b>bold</b> request";
    plain.title = "Fix things";

    const SessionState stored =
        stateOf({session("done-old", SessionStatus::done, 86401), session("done-young", SessionStatus::done, 86400),
                 waiting, notified, tagged, plain, session("error", SessionStatus::error, 1e7)});
    // With a maximum age of 86400 seconds, a done session one second older is dropped and one at
    // the limit is kept unchanged, as is the error session.
    const SessionState restored = stored.preparedForRestore(now, 86400);

    EXPECT_FALSE(restored.sessions.contains("done-old"));
    EXPECT_EQ(restored.sessions.at("done-young"), stored.sessions.at("done-young"));
    EXPECT_EQ(restored.sessions.at("error"), stored.sessions.at("error"));

    // A waiting session loses its card, queue, question and receipt and becomes idle; every other
    // field, the summary naming the queue included, stays.
    AgentSession expected = waiting;
    expected.pendingPermission.reset();
    expected.queuedPermissions.reset();
    expected.pendingQuestion.reset();
    expected.questionReceipt.reset();
    expected.status = SessionStatus::idle;
    EXPECT_EQ(restored.sessions.at("waiting"), expected) << "the summary stays as stored";

    // Running stays running, but a prompt that is a task notification and a derived title that
    // begins with a system-reminder tag are both cleared.
    EXPECT_EQ(restored.sessions.at("notified").status, SessionStatus::running);
    EXPECT_EQ(restored.sessions.at("notified").lastPrompt, std::nullopt);
    EXPECT_EQ(restored.sessions.at("notified").title, std::nullopt);

    EXPECT_EQ(restored.sessions.at("tagged").status, SessionStatus::idle);
    // A leading system-reminder block is dropped from the prompt, the heading mark goes and white
    // space collapses, while the explicit title stays even though it is a tag.
    EXPECT_EQ(restored.sessions.at("tagged").lastPrompt, "fix the parser");
    EXPECT_EQ(restored.sessions.at("tagged").title, "<command-name>/review</command-name>") << "explicit titles stay";

    EXPECT_EQ(restored.sessions.at("plain").status, SessionStatus::idle);
    // Markup that is not one of the injected tags stays in the prompt, and starting becomes idle.
    EXPECT_EQ(restored.sessions.at("plain").lastPrompt, "<b>bold</b> request");
    EXPECT_EQ(restored.sessions.at("plain").title, "Fix things");
}

}  // namespace
}  // namespace corvane
