/*
 * Reduces agent events into per-session state. SessionState::apply finds or creates the session an
 * event names, drops events whose sequence number is not new unless the event names a gate, and
 * passes the rest to mutate. mutate updates the session by event kind, then reconciles the
 * permission card with its queue: whenever a request is pending, the status becomes needsAttention
 * and the summary becomes the waiting line. After every applied event, supersedeTerminalSiblings
 * ends older sessions that share the same agent pid and tty. Requests with a new id queue behind
 * the card, and resolving the card promotes the first queued request.
 */
#include "Sessions/SessionState.h"

#include <limits>
#include <utility>
#include <variant>

#include "Foundation/Overloaded.h"
#include "Sessions/SubmittedPrompt.h"

namespace corvane {

namespace {

// The summary while the agent works on its own: after a typed or injected prompt, a denial, or an
// allowed question.
constexpr std::string_view kWorking = "Working…";

// A present but empty queue counts as no queue, so this check alone guards promoteFirstQueued.
bool hasQueue(const AgentSession& s) { return s.queuedPermissions && !s.queuedPermissions->empty(); }

// The first queued request moves up to the card; an emptied queue becomes absent.
void promoteFirstQueued(AgentSession& s) {
    // Precondition: the queue is present and non-empty; both callers check hasQueue first.
    auto& queue = *s.queuedPermissions;
    s.pendingPermission = queue.takeFront();
    if (queue.empty()) s.queuedPermissions.reset();
}

// Records what became of a question gate that went away unanswered; a plain tool call (no
// question at the chosen step) leaves any earlier receipt as it was.
void recordReceipt(AgentSession& s, const PermissionRequest& request, const AgentEvent& event,
                   QuestionReceipt::Reason reason) {
    // No prompt at the event's step means the request was a plain tool call, so there is nothing
    // to record.
    const auto prompt = request.questionAt(event.questionStep);
    if (!prompt) return;
    s.questionReceipt = QuestionReceipt{prompt->question, prompt->header, reason, event.timestamp};
}

// The summary after the pending request was decided with nothing queued behind it.
std::string lineAfter(const PermissionRequest& request, PermissionDecision decision) {
    // For example, an allowed tool call with activity "Editing" shows "Editing", while a denial or
    // an allowed question shows "Working…" and a deferred request keeps its own summary.
    switch (decision) {
        case PermissionDecision::deny: return std::string(kWorking);
        case PermissionDecision::allowOnce:
        case PermissionDecision::alwaysAllow:
            if (request.question) return std::string(kWorking);
            return request.activity.value_or(request.summary);
        case PermissionDecision::deferred: return request.summary;
    }
    // Reached only for a decision value outside the listed cases.
    return request.summary;
}

// A jump-target update only ever adds facts: fields it leaves absent keep their old value.
JumpTarget merge(const std::optional<JumpTarget>& existing, const JumpTarget& incoming) {
    // The first update is taken whole. Later ones overlay field by field, so an update carrying
    // only agentPID 42 keeps the stored tty and sets the pid.
    if (!existing) return incoming;
    JumpTarget merged = *existing;
    if (incoming.terminalApp) merged.terminalApp = incoming.terminalApp;
    if (incoming.tty) merged.tty = incoming.tty;
    if (incoming.tmuxPane) merged.tmuxPane = incoming.tmuxPane;
    if (incoming.bundleID) merged.bundleID = incoming.bundleID;
    if (incoming.agentPID) merged.agentPID = incoming.agentPID;
    return merged;
}

// Waiting statuses survive prompts, activity and session starts, so progress events never hide a
// card or question; StatusChanged, TurnEnded and the gate handlers still overwrite them.
void setUnlessWaiting(AgentSession& s, SessionStatus status) {
    if (!wantsAttention(s.status)) s.status = status;
}

// Typed prompts reset the prompt line and clear the last response, and derive a title only when
// none exists. Task notifications only set the outcome line. Injected host text only shows
// "Working…".
void applyPrompt(AgentSession& s, const std::string& prompt) {
    const SubmittedPrompt submitted = SubmittedPrompt::classify(prompt);
    std::visit(Overloaded{
                   [&](const SubmittedPrompt::Typed& typed) {
                       s.lastPrompt = SessionState::displayLine(typed.text, SessionState::lineLimit);
                       s.lastResponse.reset();
                       if (!s.title) s.title = SessionState::promptTitle(typed.text, SessionState::titleLimit);
                       s.lastSummary = kWorking;
                   },
                   [&](const SubmittedPrompt::TaskNotification& notification) {
                       s.lastSummary = activity(notification.outcome);
                   },
                   [&](const SubmittedPrompt::Injected&) { s.lastSummary = kWorking; },
               },
               submitted.value);
    setUnlessWaiting(s, SessionStatus::running);
}

// No card, or a re-sent request with the card's own id, makes this request the card; any other id
// is queued behind it.
void applyPermissionRequest(AgentSession& s, const PermissionRequest& request) {
    if (!s.pendingPermission || s.pendingPermission->id == request.id) {
        s.pendingPermission = request;
    } else {
        if (!s.queuedPermissions) s.queuedPermissions.emplace();
        s.queuedPermissions->append(request);  // a request queued already stays where it is
    }
    // A new gate replaces any receipt of an earlier unanswered question.
    s.questionReceipt.reset();
}

// Only a resolution matching the card or a queued id has any effect; unknown ids are ignored.
void applyResolution(AgentSession& s, const AgentEvent& event, const AgentEvent::Kind::PermissionResolved& resolved) {
    if (s.pendingPermission && s.pendingPermission->id == resolved.requestID) {
        // The request is moved out before the card is cleared, because both the receipt and the
        // summary line still need it.
        const PermissionRequest decided = std::move(*s.pendingPermission);
        if (resolved.decision == PermissionDecision::deferred) {
            recordReceipt(s, decided, event, QuestionReceipt::Reason::ignored);
        }
        s.pendingPermission.reset();
        // When a queued request is promoted, the tail of mutate sets needsAttention and the
        // waiting line, so neither is set here.
        if (hasQueue(s)) {
            promoteFirstQueued(s);  // status and summary follow from the tail
        } else {
            s.lastSummary = lineAfter(decided, resolved.decision);
            // An open question still outranks the resumed work once the card is gone.
            s.status = s.pendingQuestion ? SessionStatus::waitingQuestion : SessionStatus::running;
        }
        return;
    }
    // Resolving a queued request just drops it; the queue is reset when that leaves it empty.
    if (s.queuedPermissions && s.queuedPermissions->remove(resolved.requestID) && s.queuedPermissions->empty()) {
        s.queuedPermissions.reset();
    }
}

void mutate(AgentSession& s, const AgentEvent& event) {
    // lastActivity only moves forward, so an event with an older timestamp leaves it as it is.
    if (event.timestamp >= s.lastActivity) s.lastActivity = event.timestamp;

    using K = AgentEvent::Kind;
    std::visit(Overloaded{
                   [&](const K::SessionStarted& started) {
                       s.projectName = started.project;
                       s.cwd = started.cwd;
                       s.terminal = started.terminal;
                       setUnlessWaiting(s, SessionStatus::idle);
                       // startedAt keeps the time of the first start; a repeated SessionStarted
                       // refreshes only project, cwd and terminal.
                       if (!s.startedAt) s.startedAt = event.timestamp;
                   },
                   [&](const K::PromptSubmitted& submitted) { applyPrompt(s, submitted.prompt); },
                   [&](const K::TitleChanged& changed) {
                       s.title = changed.title;
                       s.titleExplicit = true;
                   },
                   [&](const K::Metadata& metadata) { s.transcriptPath = metadata.transcriptPath; },
                   [&](const K::Activity& activity) {
                       s.lastSummary = activity.summary;
                       setUnlessWaiting(s, SessionStatus::running);
                   },
                   [&](const K::StatusChanged& changed) { s.status = changed.status; },
                   [&](const K::TurnEnded& ended) {
                       // A corrupt store may hold the largest count already; it stays there.
                       if (s.turns < std::numeric_limits<std::int64_t>::max()) ++s.turns;
                       // A reply that flattens to an empty line keeps the previous response.
                       if (ended.assistantMessage) {
                           std::string line =
                               SessionState::displayLine(*ended.assistantMessage, SessionState::lineLimit);
                           if (!line.empty()) s.lastResponse = std::move(line);
                       }
                       // This is set unconditionally; the tail below turns it back into
                       // needsAttention while a card is pending.
                       s.status = SessionStatus::idle;
                   },
                   [&](const K::PermissionRequested& requested) { applyPermissionRequest(s, requested.request); },
                   [&](const K::PermissionResolved& resolved) { applyResolution(s, event, resolved); },
                   [&](const K::QuestionAsked& asked) {
                       s.pendingQuestion = asked.prompt;
                       s.status = SessionStatus::waitingQuestion;
                       s.lastSummary = asked.prompt;
                   },
                   [&](const K::QuestionAnswered&) {
                       s.pendingQuestion.reset();
                       // With a card still pending, the session keeps asking for attention instead
                       // of running.
                       s.status = s.pendingPermission ? SessionStatus::needsAttention : SessionStatus::running;
                   },
                   [&](const K::JumpTargetUpdated& updated) { s.jumpTarget = merge(s.jumpTarget, updated.target); },
                   [&](const K::SessionEnded&) {
                       // Ending while a question card is open records an agentExited receipt. All
                       // gates and the queue are then dropped, so the tail leaves status done.
                       if (s.pendingPermission) {
                           recordReceipt(s, *s.pendingPermission, event, QuestionReceipt::Reason::agentExited);
                       }
                       s.pendingPermission.reset();
                       s.queuedPermissions.reset();
                       s.pendingQuestion.reset();
                       s.status = SessionStatus::done;
                   },
                   [&](const K::QuestionReceiptDismissed&) { s.questionReceipt.reset(); },
               },
               event.kind.value);

    // While a request is pending, the card decides what the session shows.
    if (!s.pendingPermission && hasQueue(s)) promoteFirstQueued(s);
    // Example: a card with 2 requests queued behind it gives behind = 2, and the summary ends with
    // " · 2 more after this".
    if (s.pendingPermission) {
        const std::size_t behind = s.queuedPermissions ? s.queuedPermissions->size() : 0;
        s.status = SessionStatus::needsAttention;
        s.lastSummary = SessionState::waitingLine(*s.pendingPermission, static_cast<std::int64_t>(behind));
    }
}

// A new session of the same agent process in the same terminal ends the older ones there.
std::vector<std::string> supersedeTerminalSiblings(std::map<std::string, AgentSession>& sessions,
                                                   const std::string& key) {
    // Only a session that knows both its agent pid and its tty can supersede. Example: a and b
    // share pid 42 and tty T; when b gets an event with activity 100 and a's last activity is 90,
    // a is ended and {"a"} is returned.
    const AgentSession& current = sessions.at(key);
    if (!current.jumpTarget || !current.jumpTarget->agentPID || !current.jumpTarget->tty) return {};
    const std::int32_t pid = *current.jumpTarget->agentPID;
    const std::string tty = *current.jumpTarget->tty;
    const Date lastActivity = current.lastActivity;

    std::vector<std::string> superseded;  // map order is ascending by key
    for (auto& [otherKey, other] : sessions) {
        if (otherKey == key || other.status == SessionStatus::done || !other.jumpTarget) continue;
        if (other.jumpTarget->agentPID != pid || other.jumpTarget->tty != tty) continue;
        // A sibling with later activity than the current session is left running.
        if (!(other.lastActivity <= lastActivity)) continue;
        other.pendingPermission.reset();
        other.queuedPermissions.reset();
        other.pendingQuestion.reset();
        other.status = SessionStatus::done;
        superseded.push_back(otherKey);
    }
    return superseded;
}

}  // namespace

std::vector<std::string> SessionState::apply(const AgentEvent& event) {
    const std::string& key = event.sessionID;
    auto found = sessions.find(key);
    if (found != sessions.end()) {
        AgentSession& session = found->second;
        // A repeated or older sequence number is ignored, except for events naming a gate, which
        // are always applied so that requests and resolutions are not lost.
        if (session.lastSequence >= event.sequence && !event.kind.namesAGate()) return {};
        // lastSequence only rises, so a gate event arriving late does not rewind it.
        if (event.sequence > session.lastSequence) session.lastSequence = event.sequence;
        mutate(session, event);
        return supersedeTerminalSiblings(sessions, key);
    }

    // A resolution for a session never seen has nothing to resolve and does not create one.
    if (std::holds_alternative<AgentEvent::Kind::PermissionResolved>(event.kind.value)) return {};
    AgentSession session;
    session.id = key;
    session.agent = event.agent;
    // The project name used until a SessionStarted event supplies one.
    session.projectName = "session";
    session.status = SessionStatus::starting;
    session.startedAt = event.timestamp;
    session.lastActivity = event.timestamp;
    session.lastSequence = event.sequence;
    // mutate runs before insertion, so supersedeTerminalSiblings sees the session with its new
    // jump target.
    mutate(session, event);
    sessions.emplace(key, std::move(session));
    return supersedeTerminalSiblings(sessions, key);
}

// The card's own waiting line, falling back to its summary. Example: behind = 3 gives "<line> · 3
// more after this"; zero or a negative count gives the bare line.
std::string SessionState::waitingLine(const PermissionRequest& card, std::int64_t behind) {
    std::string line = card.waitingLine().value_or(card.summary);
    if (behind < 1) return line;
    return line + " · " + std::to_string(behind) + " more after this";
}

void fromJson(const JsonReader& r, SessionState& out) {
    // The "sessions" field is read as required; a missing field is left to the reader to report.
    out.sessions = r.required<std::map<std::string, AgentSession>>("sessions");
}

void toJson(JsonWriter& w, const SessionState& value) {
    w.emptyObject();
    w.field("sessions", value.sessions);
}

}  // namespace corvane
