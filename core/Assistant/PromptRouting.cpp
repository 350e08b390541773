/*
 * Gives a text its routes unless a plain English test reads it as a question; the test does not
 * use the voice grammar. It trims the text, accepts a trailing "?", then lower-cases it and checks
 * only the first piece, with that piece's outer punctuation stripped.
 */
#include "Assistant/PromptRouting.h"

#include <string>

#include "Foundation/Text.h"

namespace corvane::PromptRouting {

namespace {

// The first piece of the text between spaces and line feeds.
std::string_view firstPiece(std::string_view text) {
    // Only spaces and line feeds separate pieces, so a tab between two words leaves them as one
    // piece, which matches no question word.
    const std::size_t start = text.find_first_not_of(" \n");
    if (start == std::string_view::npos) return {};
    const std::size_t end = text.find_first_of(" \n", start);
    return text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
}

// The piece with every scalar that is not a letter or digit trimmed from both ends.
std::string trimmedToLettersAndDigits(std::string_view piece) {
    std::u32string scalars = Text::scalars(piece);
    std::size_t begin = 0;
    std::size_t end = scalars.size();
    while (begin < end && !Text::isLetterOrNumber(scalars[begin])) ++begin;
    while (end > begin && !Text::isLetterOrNumber(scalars[end - 1])) --end;
    return Text::fromScalars(std::u32string_view(scalars).substr(begin, end - begin));
}

}  // namespace

const std::unordered_set<std::string_view>& englishQuestionWords() {
    static const std::unordered_set<std::string_view> words{
        "what",  "whats", "what's", "why", "how", "hows", "how's", "when", "where", "who", "whos",   "who's", "whom",
        "whose", "which", "is",     "are", "am",  "was",  "were",  "do",   "does",  "did", "should", "would", "will"};
    return words;
}

bool readsAsQuestion(std::string_view text) {
    const std::string trimmed = Text::trimWhiteSpaceAndNewlines(text);
    // Empty text counts as a question, so it gets no route.
    if (trimmed.empty() || trimmed.ends_with('?')) return true;
    const std::string lowered = Text::lowercased(trimmed);
    // A quoted "Why," strips to why and matches; a curly apostrophe inside what's stays in place,
    // so the piece does not match.
    return englishQuestionWords().contains(trimmedToLettersAndDigits(firstPiece(lowered)));
}

std::vector<Route> candidates(std::string_view text) {
    if (readsAsQuestion(text)) return {};
    return {Route::claudeCode, Route::answer};
}

}  // namespace corvane::PromptRouting
