// One proposed voice action. A spoken sentence or the model's reply never acts directly: it
// yields a proposal, whose permission request passes the same policy as an agent's tool call.
#pragma once

#include <optional>
#include <string>

#include "Foundation/Date.h"
#include "Voice/VoiceEffect.h"

namespace corvane {

class PermissionRequest;

struct ActionProposal {
    std::string toolName;  // the proposing action's tool name
    // What the action acts on, in words ("Kitchen TV", "40%", "pause"); the request's target,
    // which the policy's rules match.
    std::string subject;
    std::string summary;                // one line for the user
    std::optional<std::string> detail;  // a longer text shown under the summary
    VoiceEffect effect;                 // what to do when the proposal is performed

    bool operator==(const ActionProposal&) const = default;

    // The permission request for the proposal: the id and time given, its tool name, summary and
    // subject (as target); every other field absent. The detail and effect are not carried.
    PermissionRequest request(std::string id, Date at) const;
};

}  // namespace corvane
