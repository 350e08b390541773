// The live transcript of one dictation: what the recogniser has finalised, joined result by
// result, and its latest partial result.
#pragma once

#include <string>
#include <string_view>

namespace corvane {

struct DictationTranscript {
    std::string finalized{};  // everything finalised so far, joined
    std::string partial{};    // the latest partial result, replaced by each new one

    bool operator==(const DictationTranscript&) const = default;

    // What the live view shows: the finalised text joined with the partial result.
    std::string display() const { return joined(finalized, partial); }
    // What is delivered when the hold ends.
    const std::string& deliverable() const { return finalized; }
    bool isEmpty() const { return finalized.empty() && partial.empty(); }

    // Folds one recogniser result in, trimmed of blanks and newlines: a final result joins the
    // finalised text (when not empty) and clears the partial; a partial result replaces it.
    void apply(std::string_view text, bool isFinal);
    void reset();

    // The two texts concatenated, with one space between them unless either is empty or the
    // second begins with punctuation, a math symbol, an apostrophe or a right single quote.
    static std::string joined(std::string_view first, std::string_view second);
};

}  // namespace corvane
