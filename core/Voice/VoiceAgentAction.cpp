/*
 * Builds the proposal that sends a spoken or model-given prompt to an agent session. The trigger
 * fills "prompt", and propose picks the session from "session" or from how many sessions the
 * context lists.
 */
#include "Voice/VoiceAgentAction.h"

#include <cstddef>

#include "Foundation/Text.h"
#include "Voice/VoiceMatch.h"

namespace corvane {

namespace {

constexpr std::size_t kLongestQuote = 48;

}  // namespace

const std::vector<VoiceTrigger>& VoiceAgentAction::triggers() {
    static const std::vector<VoiceTrigger> list{
        {{"tell", "ask", "get", "dile", "pide", "pidele", "manda"},
         {"claude", "agent", "codex", "corvane"},
         {"to", "que"},
         VoiceTrigger::Placement::afterPreposition,
         "prompt"},
    };
    return list;
}

std::optional<ActionProposal> VoiceAgentAction::propose(const VoiceArguments& arguments, const VoiceContext& context) {
    std::string prompt = Text::trimWhiteSpaceAndNewlines(argumentText(arguments, "prompt"));
    if (prompt.empty()) return std::nullopt;

    std::optional<VoiceAgentTarget> target;
    const std::string_view session = argumentText(arguments, "session");
    // A session name that folds to nothing counts as not given. A given name must match a label,
    // and a miss gives nothing rather than a new session.
    if (!VoiceMatch::fold(session).empty()) {
        target = VoiceMatch::unique(session, context.agentSessions,
                                    [](const VoiceAgentTarget& candidate) { return candidate.label; });
        if (!target) return std::nullopt;
    } else if (context.agentSessions.size() == 1) {
        target = context.agentSessions.front();
    } else if (context.agentSessions.size() > 1) {
        return std::nullopt;  // the user must say which
    }

    std::string quoted;
    std::optional<std::string> detail;
    // A bound of 49 is enough to tell whether the prompt has at most 48 graphemes. At 48 the
    // summary reads "Ask Label: prompt"; at 49 it stays "Ask Label" and the prompt moves to the
    // detail.
    if (Text::graphemeCount(prompt, kLongestQuote + 1) <= kLongestQuote) {
        quoted = ": " + prompt;
    } else {
        detail = prompt;
    }
    std::string subject = target ? target->label : "new session";
    std::string summary = target ? "Ask " + target->label + quoted : "Start a new session" + quoted;
    // With no target, the effect carries no session id; this is the new-session case, whose
    // subject is "new session".
    std::optional<std::string> sessionID = target ? std::optional<std::string>(target->sessionID) : std::nullopt;
    return ActionProposal{description().toolName, std::move(subject), std::move(summary), std::move(detail),
                          VoiceEffect{VoiceEffect::SendPrompt{std::move(sessionID), std::move(prompt)}}};
}

}  // namespace corvane
