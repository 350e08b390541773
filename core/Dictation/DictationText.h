// Prepares a dictation's text for delivery: white space normalised, then cut into the small
// chunks in which it is typed.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace corvane::DictationText {

// UTF-16 code units per typed chunk.
inline constexpr int defaultChunkLimit = 20;

// The text split at every blank or newline (tab, Zs, U+000A-U+000D, U+0085), empty runs
// dropped, the rest joined by one space; nothing when no word is left.
std::optional<std::string> prepared(std::string_view text);

// The text cut between Unicode scalars into chunks of at most `limit` UTF-16 code units (at
// least 2, so a scalar outside the basic plane always fits). The chunks join back into the
// text (invalid UTF-8 reads as U+FFFD).
std::vector<std::string> chunked(std::string_view text, int limit = defaultChunkLimit);

}  // namespace corvane::DictationText
