#include "Policy/PolicyRuleKind.h"

namespace corvane {

std::string_view toString(PolicyRuleKind kind) {
    switch (kind) {
        case PolicyRuleKind::allow: return "allow";
        case PolicyRuleKind::deny: return "deny";
    }
    return "allow";
}

template <>
std::optional<PolicyRuleKind> fromString<PolicyRuleKind>(std::string_view rawValue) {
    for (PolicyRuleKind kind : allPolicyRuleKinds) {
        if (toString(kind) == rawValue) return kind;
    }
    return std::nullopt;
}

std::string_view label(PolicyRuleKind kind) {
    switch (kind) {
        case PolicyRuleKind::allow: return "Allow";
        case PolicyRuleKind::deny: return "Deny";
    }
    return "Allow";
}

}  // namespace corvane
