// The model's structured reply (its `action`, `arguments` and `answer` fields) read into either
// an answer to show or one of the offered voice actions with its arguments.
#pragma once

#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "Voice/VoiceActionType.h"

namespace corvane {

struct VoiceReply {
    struct Answer {
        std::string text;  // may be empty
        bool operator==(const Answer&) const = default;
    };
    struct Action {
        std::string name;  // the offered action's own tool name
        VoiceArguments arguments;
        bool operator==(const Action&) const = default;
    };
    std::variant<Answer, Action> value;

    bool operator==(const VoiceReply&) const = default;

    using ArgumentPairs = std::vector<std::pair<std::string, std::string>>;

    // Normalized action names that mean no action: "", "none", "no", "null", "nil", "na",
    // "answer", "nothing", "unknown".
    static const std::set<std::string, std::less<>>& refusals();

    // An action that normalizes to a refusal, or names no offered action, gives the answer
    // trimmed (even when empty); an offered action gives that action's tool name and its
    // arguments.
    static VoiceReply resolve(std::string_view action, const ArgumentPairs& arguments, std::string_view answer,
                              const std::vector<VoiceActionType>& offering);

    // Names trimmed and lower-cased, values trimmed; a pair with either empty is dropped, and the
    // first value given for a name wins.
    static VoiceArguments dictionary(const ArgumentPairs& pairs);
};

}  // namespace corvane
