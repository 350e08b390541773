// Cleaning a finished dictation up through the on-device language model: the instructions and
// prompt it is given, which transcripts are worth sending, and the vetting that accepts its
// reply only when the reply stays close to what the user said.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace corvane::TranscriptCleanup {

// The model's instructions: three paragraphs joined by a blank line, no newline at the end.
extern const std::string_view defaultInstructions;

inline constexpr std::size_t minimumWordCount = 5;

// "<transcript>", a newline, the transcript unchanged, a newline, "</transcript>".
std::string prompt(std::string_view transcript);

// True when the transcript has at least `minimumWordCount` words between White_Space runs.
bool isWorthCleaning(std::string_view transcript);

// The model's reply made ready to deliver, or nothing when it must be rejected (the caller then
// delivers the raw transcript). The reply loses transcript tags, extra white space and, unless
// the raw transcript itself began quoted, one pair of wrapping quotes; it is rejected when
// empty, much longer than the raw transcript, without words, or bringing too many words the raw
// transcript lacks.
std::optional<std::string> vetted(std::string_view raw, std::string_view cleaned);

}  // namespace corvane::TranscriptCleanup
