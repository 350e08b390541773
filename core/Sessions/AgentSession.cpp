/*
 * Lists a session's waiting permission requests and counts them for the gate card. It also maps
 * the session to and from a JSON object, field by field, under the same keys in both directions.
 */
#include "Sessions/AgentSession.h"

namespace corvane {

std::vector<PermissionRequest> AgentSession::waitingPermissions() const {
    std::vector<PermissionRequest> waiting;
    // The pending request comes first, then the queue in its own order, oldest first.
    if (pendingPermission) waiting.push_back(*pendingPermission);
    if (queuedPermissions) waiting.insert(waiting.end(), queuedPermissions->begin(), queuedPermissions->end());
    return waiting;
}

std::optional<std::string> AgentSession::queueCounter() const {
    // With nothing pending, no counter is shown even if the queue holds requests.
    if (!pendingPermission) return std::nullopt;
    const std::size_t waiting = 1 + (queuedPermissions ? queuedPermissions->size() : 0);
    // A lone pending request shows no counter. One pending plus two queued gives "3 waiting".
    if (waiting < 2) return std::nullopt;
    return std::to_string(waiting) + " waiting";
}

void fromJson(const JsonReader& r, AgentSession& out) {
    // Built in a local, so `out` is assigned only after every field has been read.
    AgentSession s;
    s.id = r.required<std::string>("id");
    s.agent = r.required<AgentKind>("agent");
    s.projectName = r.required<std::string>("projectName");
    s.cwd = r.optional<std::string>("cwd");
    s.terminal = r.optional<TerminalInfo>("terminal");
    s.status = r.required<SessionStatus>("status");
    s.lastSummary = r.required<std::string>("lastSummary");
    s.title = r.optional<std::string>("title");
    s.lastPrompt = r.optional<std::string>("lastPrompt");
    s.lastResponse = r.optional<std::string>("lastResponse");
    s.titleExplicit = r.optional<bool>("titleExplicit");
    s.transcriptPath = r.optional<std::string>("transcriptPath");
    s.startedAt = r.optional<Date>("startedAt");
    s.lastActivity = r.required<Date>("lastActivity");
    s.lastSequence = r.required<std::uint64_t>("lastSequence");
    s.pendingPermission = r.optional<PermissionRequest>("pendingPermission");
    s.queuedPermissions = r.optional<PermissionQueue>("queuedPermissions");
    s.pendingQuestion = r.optional<std::string>("pendingQuestion");
    s.jumpTarget = r.optional<JumpTarget>("jumpTarget");
    s.questionReceipt = r.optional<QuestionReceipt>("questionReceipt");
    // Fields marked required must be present; the optional ones may be absent and stay unset.
    s.turns = r.required<std::int64_t>("turns");
    out = std::move(s);
}

void toJson(JsonWriter& w, const AgentSession& value) {
    w.emptyObject();
    // Keys match those read by fromJson, so a session written here reads back equal.
    w.field("id", value.id);
    w.field("agent", value.agent);
    w.field("projectName", value.projectName);
    w.field("cwd", value.cwd);
    w.field("terminal", value.terminal);
    w.field("status", value.status);
    w.field("lastSummary", value.lastSummary);
    w.field("title", value.title);
    w.field("lastPrompt", value.lastPrompt);
    w.field("lastResponse", value.lastResponse);
    w.field("titleExplicit", value.titleExplicit);
    w.field("transcriptPath", value.transcriptPath);
    w.field("startedAt", value.startedAt);
    w.field("lastActivity", value.lastActivity);
    w.field("lastSequence", value.lastSequence);
    w.field("pendingPermission", value.pendingPermission);
    w.field("queuedPermissions", value.queuedPermissions);
    w.field("pendingQuestion", value.pendingQuestion);
    w.field("jumpTarget", value.jumpTarget);
    w.field("questionReceipt", value.questionReceipt);
    w.field("turns", value.turns);
}

}  // namespace corvane
