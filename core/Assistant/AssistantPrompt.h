// What the spoken assistant contributes to its exchange with the on-device model: the
// answering instructions, the token limits, and the small text tests applied before and after
// asking (is there anything to ask, does a text read as a question, does an answer only echo
// the question).
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace corvane::AssistantPrompt {

// The answering instructions: eight paragraphs, 1,248 characters.
const std::string& defaultInstructions();

// Most tokens the model may produce for an answer.
inline constexpr int maximumResponseTokens = 512;
// Fewest words a transcript needs to be worth asking.
inline constexpr std::size_t minimumWordCount = 1;

// True when the transcript holds at least `minimumWordCount` pieces between white space.
bool isWorthAsking(std::string_view transcript);

// The text's words: folded for case and diacritics without a locale and split at every
// character that is not a letter or number ("What's up?" gives what, s, up).
std::vector<std::string> words(std::string_view text);

// True when the trimmed text ends with "?", or when its first word after the grammar's fillers
// is one of the grammar's question words.
bool looksLikeAQuestion(std::string_view text);

// True when the answer only echoes the question: it is empty, or it brings at most one word the
// question lacks (and at most two words more in all) and either ends with "?" or answers
// something that did not read as a question.
bool isEcho(std::string_view question, std::string_view answer);

}  // namespace corvane::AssistantPrompt
