/*
 * Maps each gate outcome three ways: to the raw value stored through a six-entry table, to a
 * display label, and from a user's permission decision. The raw strings are what the gate log
 * writes, so changing one stops values in earlier logs from matching.
 */
#include "Policy/GateOutcome.h"

#include <array>

namespace corvane {

// The size 6 must equal the number of entries listed, one per enum case.
constexpr RawValueTable<GateOutcome, 6> kGateOutcomeRawValues({
    {GateOutcome::allowedOnce, "allowedOnce"},
    {GateOutcome::denied, "denied"},
    {GateOutcome::alwaysAllowed, "alwaysAllowed"},
    {GateOutcome::deferred, "deferred"},
    {GateOutcome::autoAllowed, "autoAllowed"},
    {GateOutcome::autoDenied, "autoDenied"},
});

std::string_view toString(GateOutcome outcome) { return kGateOutcomeRawValues.toString(outcome); }

template <>
std::optional<GateOutcome> fromString<GateOutcome>(std::string_view rawValue) {
    return kGateOutcomeRawValues.fromString(rawValue);
}

std::string_view label(GateOutcome outcome) {
    switch (outcome) {
        case GateOutcome::allowedOnce: return "Allowed once";
        case GateOutcome::denied: return "Denied";
        case GateOutcome::alwaysAllowed: return "Always allowed";
        case GateOutcome::deferred: return "Deferred to terminal";
        case GateOutcome::autoAllowed: return "Auto-approved";
        case GateOutcome::autoDenied: return "Auto-denied";
    }
    // Reached only for a value outside the enum's cases, which then reads as a deferral.
    return "Deferred to terminal";
}

bool isHumanDecision(GateOutcome outcome) {
    // Deferrals and both automatic outcomes also return false, leaving exactly two true cases.
    return outcome == GateOutcome::allowedOnce || outcome == GateOutcome::denied;
}

GateOutcome gateOutcome(PermissionDecision decision) {
    switch (decision) {
        case PermissionDecision::allowOnce: return GateOutcome::allowedOnce;
        case PermissionDecision::deny: return GateOutcome::denied;
        case PermissionDecision::alwaysAllow: return GateOutcome::alwaysAllowed;
        case PermissionDecision::deferred: return GateOutcome::deferred;
    }
    // As in label(), an out-of-range decision falls back to a deferral.
    return GateOutcome::deferred;
}

}  // namespace corvane
