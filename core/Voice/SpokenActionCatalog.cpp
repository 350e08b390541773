/*
 * Resolves spoken sentences and model-written names to voice actions and their proposals, and
 * renders the action list for the model's instructions. The offered lists are built once and
 * shared. Both resolve paths run names through `normalized` and take the first matching action, so
 * list order decides ties. A sentence goes through the grammar's candidates, then name lookup,
 * then the action's own propose, which may still decline.
 */
#include "Voice/SpokenActionCatalog.h"

#include "Foundation/Text.h"
#include "Model/VoiceActionCatalog.h"
#include "Voice/VoiceAgentAction.h"
#include "Voice/VoiceAudioOutputAction.h"
#include "Voice/VoiceClipboardAction.h"
#include "Voice/VoiceGrammar.h"
#include "Voice/VoiceMediaAction.h"
#include "Voice/VoiceOpenAction.h"
#include "Voice/VoiceShortcutAction.h"
#include "Voice/VoiceVolumeAction.h"

namespace corvane::SpokenActionCatalog {

namespace {

// Builds one offered list. Shortcut, when included, goes just before Open, so Open is last either
// way.
std::vector<VoiceActionType> offering(bool shortcuts) {
    std::vector<VoiceActionType> actions{
        VoiceActionType::of<VoiceClipboardAction>(), VoiceActionType::of<VoiceAudioOutputAction>(),
        VoiceActionType::of<VoiceAgentAction>(),     VoiceActionType::of<VoiceVolumeAction>(),
        VoiceActionType::of<VoiceMediaAction>(),
    };
    if (shortcuts) actions.push_back(VoiceActionType::of<VoiceShortcutAction>());
    actions.push_back(VoiceActionType::of<VoiceOpenAction>());
    return actions;
}

// True when the text begins with "Voice." in any case. The prefix is ASCII, and no other
// character lower-cases into it, so comparing ASCII letters without case is enough.
bool startsWithVoicePrefix(std::string_view text) {
    constexpr std::string_view lowered = "voice.";
    if (text.size() < lowered.size()) return false;
    for (std::size_t i = 0; i < lowered.size(); ++i) {
        // Only 'A' to 'Z' are lowered. Every other byte, including each byte of a multi-byte
        // character, is compared as it is and so fails against the ASCII prefix.
        const char c = text[i] >= 'A' && text[i] <= 'Z' ? static_cast<char>(text[i] - 'A' + 'a') : text[i];
        if (c != lowered[i]) return false;
    }
    return true;
}

}  // namespace

const std::vector<VoiceActionType>& all() {
    static const std::vector<VoiceActionType> actions{
        VoiceActionType::of<VoiceClipboardAction>(), VoiceActionType::of<VoiceAudioOutputAction>(),
        VoiceActionType::of<VoiceAgentAction>(),     VoiceActionType::of<VoiceShortcutAction>(),
        VoiceActionType::of<VoiceOpenAction>(),      VoiceActionType::of<VoiceVolumeAction>(),
        VoiceActionType::of<VoiceMediaAction>(),
    };
    return actions;
}

const std::vector<VoiceActionType>& offered(bool shortcuts) {
    // Each list is built once, on first use, and the returned reference stays valid for the rest
    // of the run.
    static const std::vector<VoiceActionType> withShortcuts = offering(true);
    static const std::vector<VoiceActionType> withoutShortcuts = offering(false);
    return shortcuts ? withShortcuts : withoutShortcuts;
}

const std::vector<VoiceActionType>& registered() { return offered(false); }

std::string normalized(std::string_view name) {
    std::string trimmed = Text::trimWhiteSpaceAndNewlines(name);
    // Trimming comes first, so a prefix after leading spaces is still found. The erase drops as
    // many leading bytes as VoiceActionCatalog::prefix holds.
    if (startsWithVoicePrefix(trimmed)) trimmed.erase(0, VoiceActionCatalog::prefix.size());
    std::string out;
    // Lower-casing comes before the filter, and anything that is not a letter or digit is dropped:
    // "audio-output!" gives "audiooutput".
    for (char32_t scalar : Text::scalars(Text::lowercased(trimmed))) {
        if (Text::isLetterOrNumber(scalar)) Text::appendScalar(out, scalar);
    }
    return out;
}

std::optional<VoiceActionType> resolve(std::string_view name, const std::vector<VoiceActionType>& offering) {
    const std::string wanted = normalized(name);
    // The early return keeps a name made only of spaces or punctuation from matching a tool name
    // that also normalizes to empty.
    if (wanted.empty()) return std::nullopt;
    for (const VoiceActionType& action : offering) {
        // Tool names are normalized afresh on each call, so a lookup costs one normalization per
        // offered action.
        if (normalized(action.toolName()) == wanted) return action;
    }
    return std::nullopt;
}

std::optional<ActionProposal> resolve(std::string_view spoken, const VoiceContext& context,
                                      const std::vector<VoiceActionType>& offering) {
    for (const VoiceGrammar::Candidate& candidate : VoiceGrammar::candidates(spoken, offering)) {
        const std::optional<VoiceActionType> action = resolve(candidate.name, offering);
        // A candidate naming no offered action is skipped. A candidate whose action declines its
        // arguments lets the next candidate try.
        if (!action) continue;
        if (std::optional<ActionProposal> proposal = action->propose(candidate.arguments, context)) return proposal;
    }
    return std::nullopt;
}

std::optional<ActionProposal> propose(std::string_view actionNamed, const VoiceArguments& arguments,
                                      const VoiceContext& context, const std::vector<VoiceActionType>& offering) {
    const std::optional<VoiceActionType> action = resolve(actionNamed, offering);
    if (!action) return std::nullopt;
    return action->propose(arguments, context);
}

std::string promptCatalogue(const std::vector<VoiceActionType>& actions) {
    std::string text;
    for (const VoiceActionType& action : actions) {
        // The line feed goes before every line but the first, so the text has no trailing newline
        // and an empty list gives an empty string.
        if (!text.empty()) text += '\n';
        text += "- " + action.toolName() + "(";
        const std::vector<std::string>& parameters = action.description->parameters;
        for (std::size_t i = 0; i < parameters.size(); ++i) {
            if (i > 0) text += ", ";
            text += parameters[i];
        }
        // For tool name T, parameters a and b and summary S, the line reads "- T(a, b) — S". Each
        // action's description must be set.
        text += ") \u2014 " + action.description->summary;
    }
    return text;
}

}  // namespace corvane::SpokenActionCatalog
