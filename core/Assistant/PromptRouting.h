// Where a spoken or typed text may go: to Claude Code, or to the assistant's own answer. A text
// that reads as a question gets no route, by a test of its own (English, first word only).
#pragma once

#include <string_view>
#include <unordered_set>
#include <vector>

namespace corvane::PromptRouting {

enum class Route {
    claudeCode,  // the text goes to Claude Code
    answer,      // the assistant answers the text
};

// The English question words of this rule (26, lower case, straight apostrophes).
const std::unordered_set<std::string_view>& englishQuestionWords();

// True for a text that is empty once trimmed, ends with "?", or whose first piece (split at
// spaces and line feeds, lower-cased, with everything but letters and digits trimmed from its
// ends) is one of `englishQuestionWords`.
bool readsAsQuestion(std::string_view text);

// No route for a question; otherwise Claude Code first, then the answer.
std::vector<Route> candidates(std::string_view text);

}  // namespace corvane::PromptRouting
