// One rule the user may adopt for a request, with a line that says what it covers.
#pragma once

#include <string>

namespace corvane {

struct RuleCandidate {
    std::string text;      // in the rule syntax, e.g. "Bash(git diff *)"
    std::string summary;   // e.g. "Any `git diff` command"
    bool isExact = false;  // true only for the rule that covers this very request

    bool operator==(const RuleCandidate&) const = default;

    const std::string& id() const { return text; }
};

}  // namespace corvane
