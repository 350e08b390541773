// One voice action: a desk action the user asks for by voice, proposed under a tool name of its
// own so that it passes the same permission policy as an agent's tool call.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace corvane {

struct VoiceAction {
    // The summary of an exact standing rule when the action names none of its own.
    static constexpr std::string_view defaultExactRuleSummary = "Only this exact request";

    std::string toolName;                        // "Voice." followed by the action's name
    std::optional<std::string> riskFloorReason;  // why the policy must always ask, if it must
    std::string exactRuleSummary;                // what an exact standing rule would cover

    bool operator==(const VoiceAction&) const = default;
};

}  // namespace corvane
