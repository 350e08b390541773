// What the companion does with a voice proposal once the policy has judged its request: perform
// it now, ask the user (perhaps offering a standing rule), or refuse.
#pragma once

#include <optional>
#include <string>
#include <variant>

#include "Policy/RuleCandidate.h"

namespace corvane {

class PermissionRequest;
class PolicyVerdict;

struct VoiceActionOutcome {
    struct Perform {
        std::string rule;  // the rule that allowed it
        bool operator==(const Perform&) const = default;
    };
    struct Ask {
        std::optional<std::string> risk;      // the risk-floor reason when the request met the floor
        std::optional<RuleCandidate> always;  // the standing rule the user may add, when one is offered
        bool operator==(const Ask&) const = default;
    };
    struct Refused {
        std::string rule;  // the rule that denied it
        bool operator==(const Refused&) const = default;
    };
    std::variant<Perform, Ask, Refused> value;

    bool operator==(const VoiceActionOutcome&) const = default;

    // True for `Perform` alone.
    bool performsImmediately() const;

    // Allow performs and deny refuses, with the verdict's rule. Ask keeps the verdict's risk and
    // offers the recommended standing rule for the request only when there is no risk and the
    // caller may offer one: a request that met the risk floor is never offered a standing rule.
    static VoiceActionOutcome resolve(const PolicyVerdict& verdict, const PermissionRequest& request,
                                      bool offersStandingPermission);
};

}  // namespace corvane
