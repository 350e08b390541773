// One decided permission gate in the gate log: what was asked, the exact rule that would cover
// it, the risk it carried, and how and when it ended.
#pragma once

#include <optional>
#include <string>

#include "Foundation/Date.h"
#include "Foundation/Json.h"
#include "Foundation/Uuid.h"
#include "Model/PermissionRequest.h"
#include "Policy/GateOutcome.h"

namespace corvane {

struct GateRecord {
    Uuid id{};  // the record's own identity, not the request's
    std::string toolName{};
    std::optional<std::string> subject{};  // target (else command), white space collapsed
    std::string ruleText{};                // PolicyRule::exactRuleText of the request
    GateOutcome outcome = GateOutcome::deferred;
    std::optional<std::string> riskReason{};  // the risk floor's reason, whatever the outcome
    std::optional<std::string> agent{};       // as the caller names it, e.g. "claude-code"
    Date decidedAt{};

    bool operator==(const GateRecord&) const = default;

    // The record of a gate that held `request`, with a fresh random id.
    static GateRecord fromRequest(const PermissionRequest& request, GateOutcome outcome,
                                  std::optional<std::string> agent, Date decidedAt);

    // The record as a request, so that rules can be matched against the logged subject: both
    // its command and its target are the subject.
    PermissionRequest asRequest() const;
};

void fromJson(const JsonReader& r, GateRecord& out);
void toJson(JsonWriter& w, const GateRecord& value);

}  // namespace corvane
