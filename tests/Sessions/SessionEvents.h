// Builders for the sessions tests: agent events in the shape the hook decoder produces them
// (numbered from the receive time in milliseconds), and the gates agents raise.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "Model/AgentEvent.h"
#include "Model/PermissionRequest.h"
#include "Model/QuestionPrompt.h"

namespace corvane::testsupport {

inline constexpr double kReceivedAt = 1718000000123.0;  // a hook call's receive time, in ms

// Events of one session, each a second after the one before, numbered like hook events.
class SessionEvents {
public:
    explicit SessionEvents(std::string sessionID, AgentKind agent = AgentKind::claudeCode)
        : sessionID_(std::move(sessionID)), agent_(agent) {}

    AgentEvent next(AgentEvent::Kind kind, std::optional<std::int64_t> questionStep = std::nullopt) {
        time_ += 1000;
        return at(static_cast<std::uint64_t>(time_) + 1, time_, std::move(kind), questionStep);
    }

    // An event with a chosen number and time (for out-of-order and duplicate deliveries).
    AgentEvent at(std::uint64_t sequence, double time, AgentEvent::Kind kind,
                  std::optional<std::int64_t> questionStep = std::nullopt) const {
        return AgentEvent{sessionID_, agent_, sequence, Date{time}, std::move(kind), questionStep};
    }

    double time() const { return time_; }

private:
    std::string sessionID_;
    AgentKind agent_;
    double time_ = kReceivedAt;
};

inline PermissionRequest bashRequest(std::string id, std::string command = "npm test") {
    return PermissionRequest(std::move(id), "Bash", "Run " + command, "Running " + command, "Didn't run " + command,
                             command, std::nullopt, std::nullopt, std::nullopt, Date{kReceivedAt});
}

inline PermissionRequest editRequest(std::string id, std::string file, std::string diff) {
    std::string summary = "Edit " + file;
    return PermissionRequest(std::move(id), "Edit", std::move(summary), std::nullopt, std::nullopt, std::nullopt,
                             std::move(diff), std::move(file), std::nullopt, Date{kReceivedAt});
}

inline QuestionPrompt questionPrompt(std::string question, std::optional<std::string> header = std::nullopt) {
    return QuestionPrompt{.question = std::move(question),
                          .header = std::move(header),
                          .options = {{"Yes", std::nullopt}, {"No", "Keep it as it is"}}};
}

inline PermissionRequest questionRequest(std::string id, std::vector<QuestionPrompt> questions) {
    PermissionRequest request(std::move(id), "AskUserQuestion", "Asks: " + questions.front().question, std::nullopt,
                              std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, Date{kReceivedAt});
    request.setQuestions(std::move(questions));
    return request;
}

inline AgentEvent::Kind requested(PermissionRequest request) {
    return AgentEvent::Kind::PermissionRequested{std::move(request)};
}

inline AgentEvent::Kind resolved(std::string requestID, PermissionDecision decision) {
    return AgentEvent::Kind::PermissionResolved{std::move(requestID), decision};
}

}  // namespace corvane::testsupport
