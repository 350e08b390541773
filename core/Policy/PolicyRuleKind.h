// The two rule lists of a policy file; the raw value is the list's key in the file.
#pragma once

#include <array>
#include <optional>
#include <string_view>

#include "Foundation/RawValue.h"

namespace corvane {

enum class PolicyRuleKind { allow, deny };

inline constexpr RawValueTable<PolicyRuleKind, 2> kPolicyRuleKindRawValues({
    {PolicyRuleKind::allow, "allow"},
    {PolicyRuleKind::deny, "deny"},
});

std::string_view toString(PolicyRuleKind kind);
template <>
std::optional<PolicyRuleKind> fromString<PolicyRuleKind>(std::string_view rawValue);

// "Allow" or "Deny".
std::string_view label(PolicyRuleKind kind);

// Every kind, allow first.
inline constexpr std::array<PolicyRuleKind, 2> allPolicyRuleKinds = kPolicyRuleKindRawValues.cases();

}  // namespace corvane
