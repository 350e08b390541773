// A voice action as the grammar and the catalogue handle it: the action's one description (its
// tool name, summary, parameters, risk reason and exact-rule summary, defined in
// Model/VoiceActionCatalog), the spoken patterns that lead to it, and its proposing rule.
// Each built-in action is a field-less type offering these three; `of` makes its entry.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Model/VoiceAction.h"
#include "Voice/ActionProposal.h"
#include "Voice/VoiceContext.h"
#include "Voice/VoiceTrigger.h"

namespace corvane {

// The arguments of one request: argument name to text. The grammar also stores the matched verb
// under "_verb".
using VoiceArguments = std::map<std::string, std::string, std::less<>>;

// An argument's text; a missing argument counts as empty text.
inline std::string_view argumentText(const VoiceArguments& arguments, std::string_view name) {
    auto found = arguments.find(name);
    return found == arguments.end() ? std::string_view() : std::string_view(found->second);
}

struct VoiceActionType {
    // The proposal for the arguments in the context, or nothing when they do not resolve to
    // exactly one thing to do.
    using Propose = std::optional<ActionProposal> (*)(const VoiceArguments& arguments, const VoiceContext& context);

    const VoiceAction* description = nullptr;
    const std::vector<VoiceTrigger>* triggers = nullptr;
    Propose propose = nullptr;

    bool operator==(const VoiceActionType&) const = default;

    const std::string& toolName() const { return description->toolName; }

    template <class Action>
    static VoiceActionType of() {
        return {&Action::description(), &Action::triggers(), &Action::propose};
    }
};

}  // namespace corvane
