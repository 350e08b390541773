/*
 * Converts rule kinds to and from their file keys through the shared table, and names each kind
 * for display.
 */
#include "Policy/PolicyRuleKind.h"

namespace corvane {

std::string_view toString(PolicyRuleKind kind) { return kPolicyRuleKindRawValues.toString(kind); }

template <>
std::optional<PolicyRuleKind> fromString<PolicyRuleKind>(std::string_view rawValue) {
    return kPolicyRuleKindRawValues.fromString(rawValue);
}

std::string_view label(PolicyRuleKind kind) {
    switch (kind) {
        case PolicyRuleKind::allow: return "Allow";
        case PolicyRuleKind::deny: return "Deny";
    }
    // Only a value outside both enumerators gets here.
    return "Allow";
}

}  // namespace corvane
