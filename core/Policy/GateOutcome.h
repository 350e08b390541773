// How a permission gate ended: decided by the user, handed back to the agent, or settled by a
// policy rule. The raw value is the case name, as the gate log stores it.
#pragma once

#include <optional>
#include <string_view>

#include "Foundation/RawValue.h"
#include "Model/PermissionRequest.h"

namespace corvane {

enum class GateOutcome { allowedOnce, denied, alwaysAllowed, deferred, autoAllowed, autoDenied };

std::string_view toString(GateOutcome outcome);
template <>
std::optional<GateOutcome> fromString<GateOutcome>(std::string_view rawValue);

// "Allowed once", "Denied", "Always allowed", "Deferred to terminal", "Auto-approved", "Auto-denied".
std::string_view label(GateOutcome outcome);

// Only a one-off allow or a denial teaches the rule suggestions; an always-allow is the moment a
// rule was authored instead.
bool isHumanDecision(GateOutcome outcome);

// The outcome of a gate the user decided.
GateOutcome gateOutcome(PermissionDecision decision);

}  // namespace corvane
