// Everything the companion knows about one coding-agent session: where it runs, what it does
// now, the gates and question that wait for the user, and the bookkeeping that keeps agent
// events in order. A plain value; the session reducer is what changes it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "Foundation/Date.h"
#include "Foundation/Json.h"
#include "Model/AgentKind.h"
#include "Model/JumpTarget.h"
#include "Model/PermissionRequest.h"
#include "Model/QuestionReceipt.h"
#include "Model/SessionStatus.h"
#include "Model/TerminalInfo.h"
#include "Sessions/PermissionQueue.h"

namespace corvane {

struct AgentSession {
    std::string id{};  // the agent's session id; the session's identity
    AgentKind agent = AgentKind::unknown;
    std::string projectName{};
    std::optional<std::string> cwd{};
    std::optional<TerminalInfo> terminal{};
    SessionStatus status = SessionStatus::starting;
    std::string lastSummary{};  // the one line shown for the session now
    std::optional<std::string> title{};
    std::optional<std::string> lastPrompt{};
    std::optional<std::string> lastResponse{};
    std::optional<bool> titleExplicit{};  // true once the agent itself named the session
    std::optional<std::string> transcriptPath{};
    std::optional<Date> startedAt{};
    Date lastActivity{};
    std::uint64_t lastSequence = 0;
    std::optional<PermissionRequest> pendingPermission{};
    std::optional<PermissionQueue> queuedPermissions{};  // behind the pending one, oldest first
    std::optional<std::string> pendingQuestion{};
    std::optional<JumpTarget> jumpTarget{};
    std::optional<QuestionReceipt> questionReceipt{};
    std::int64_t turns = 0;

    // The pending request followed by the queue: the order in which the cards are shown.
    std::vector<PermissionRequest> waitingPermissions() const;
    // "N waiting" on the gate card while a request is pending and at least one waits behind it.
    std::optional<std::string> queueCounter() const;

    bool operator==(const AgentSession&) const = default;
};

void fromJson(const JsonReader& r, AgentSession& out);
void toJson(JsonWriter& w, const AgentSession& value);

}  // namespace corvane
