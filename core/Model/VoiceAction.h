// One voice action's description: a desk action the user asks for by voice, proposed under a
// tool name of its own so that it passes the same permission policy as an agent's tool call.
// The policy reads the tool name, the risk-floor reason and the exact-rule summary; the voice
// layer builds the action's spoken patterns and its proposing rule on the same description.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace corvane {

struct VoiceAction {
    // The summary of an exact standing rule when the action names none of its own.
    static constexpr std::string_view defaultExactRuleSummary = "Only this exact request";

    std::string toolName;                        // "Voice." followed by the action's name
    std::string summary;                         // one sentence telling what the action does
    std::vector<std::string> parameters;         // the argument names it reads, in catalogue order
    std::optional<std::string> riskFloorReason;  // why the policy must always ask, if it must
    std::string exactRuleSummary;                // what an exact standing rule would cover

    bool operator==(const VoiceAction&) const = default;
};

}  // namespace corvane
