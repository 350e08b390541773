#include "Policy/GateOutcome.h"

#include <array>

namespace corvane {

namespace {
constexpr std::array<GateOutcome, 6> kAllOutcomes = {GateOutcome::allowedOnce,   GateOutcome::denied,
                                                     GateOutcome::alwaysAllowed, GateOutcome::deferred,
                                                     GateOutcome::autoAllowed,   GateOutcome::autoDenied};
}  // namespace

std::string_view toString(GateOutcome outcome) {
    switch (outcome) {
        case GateOutcome::allowedOnce: return "allowedOnce";
        case GateOutcome::denied: return "denied";
        case GateOutcome::alwaysAllowed: return "alwaysAllowed";
        case GateOutcome::deferred: return "deferred";
        case GateOutcome::autoAllowed: return "autoAllowed";
        case GateOutcome::autoDenied: return "autoDenied";
    }
    return "deferred";
}

template <>
std::optional<GateOutcome> fromString<GateOutcome>(std::string_view rawValue) {
    for (GateOutcome outcome : kAllOutcomes) {
        if (toString(outcome) == rawValue) return outcome;
    }
    return std::nullopt;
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
    return "Deferred to terminal";
}

bool isHumanDecision(GateOutcome outcome) {
    return outcome == GateOutcome::allowedOnce || outcome == GateOutcome::denied;
}

GateOutcome gateOutcome(PermissionDecision decision) {
    switch (decision) {
        case PermissionDecision::allowOnce: return GateOutcome::allowedOnce;
        case PermissionDecision::deny: return GateOutcome::denied;
        case PermissionDecision::alwaysAllow: return GateOutcome::alwaysAllowed;
        case PermissionDecision::deferred: return GateOutcome::deferred;
    }
    return GateOutcome::deferred;
}

}  // namespace corvane
