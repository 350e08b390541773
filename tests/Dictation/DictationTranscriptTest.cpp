/*
 * Tests DictationTranscript, which gathers recogniser results. Final results are trimmed and added
 * to finalized through joined, partial results replace partial, display shows both, and
 * deliverable shows only finalized. joined puts a space between two non-empty pieces unless the
 * second starts with punctuation or a math symbol. The table shows that currency signs, letters,
 * digits and leading combining marks still get a space.
 */
#include <gtest/gtest.h>

#include <string>

#include "Dictation/DictationTranscript.h"
#include "Foundation/Text.h"

namespace corvane {
namespace {

TEST(DictationTranscript, JoinTable) {
    const struct {
        const char* name;
        std::string first, second, joined;
    } cases[] = {
        {"letter", "Hello", "world", "Hello world"},
        {"digit", "Call me at", "5", "Call me at 5"},
        {"currency sign (a symbol, not punctuation)", "It costs", "$5", "It costs $5"},
        {"euro sign", "It costs", "\u20AC5", "It costs \u20AC5"},
        {"comma", "Hello", ", world", "Hello, world"},
        {"full stop", "Done", ".", "Done."},
        {"closing bracket", "(see above", ")", "(see above)"},
        {"opening bracket is punctuation too", "f", "(x)", "f(x)"},
        {"hyphen", "well", "-known", "well-known"},
        {"plus sign (Sm)", "one", "+ two", "one+ two"},
        {"equals sign (Sm)", "x", "= 1", "x= 1"},
        {"apostrophe", "don", "'t", "don't"},
        {"right single quotation mark", "it", "\u2019s", "it\u2019s"},
        {"inverted question mark", "Dijo", "\u00BFqu\u00E9?", "Dijo\u00BFqu\u00E9?"},
        {"em dash", "wait", "\u2014 no", "wait\u2014 no"},
        {"accented letter", "caf", "\u00E9", "caf \u00E9"},
        {"combining mark first is not punctuation", "a", "\u0301b", "a \u0301b"},
        {"empty first", "", "word", "word"},
        {"empty second", "word", "", "word"},
        {"both empty", "", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // With either side empty, joined returns the other side unchanged and adds no space.
        EXPECT_EQ(DictationTranscript::joined(c.first, c.second), c.joined);
    }
}

TEST(DictationTranscript, FinalResultsJoinAndClearThePartial) {
    DictationTranscript transcript;
    EXPECT_TRUE(transcript.isEmpty());
    transcript.apply("  hello ", true);
    // Partial results are trimmed too: " wor" is stored as "wor".
    transcript.apply(" wor", false);
    EXPECT_EQ(transcript.partial, "wor");
    EXPECT_EQ(transcript.display(), "hello wor");
    EXPECT_EQ(transcript.deliverable(), "hello");
    // A new partial replaces the old one rather than adding to it.
    transcript.apply("world\n", false);
    EXPECT_EQ(transcript.display(), "hello world");
    // The final "world" clears the matching partial and is joined with a space. ", again." then
    // attaches directly because it starts with a comma.
    transcript.apply("world", true);
    transcript.apply(", again.", true);
    EXPECT_EQ(transcript.finalized, "hello world, again.");
    EXPECT_EQ(transcript.partial, "");
    EXPECT_FALSE(transcript.isEmpty());
    transcript.reset();
    // After reset the transcript equals a default-built one, with both fields empty.
    EXPECT_EQ(transcript, DictationTranscript{});
}

TEST(DictationTranscript, BlankResults) {
    // Built as finalized "kept" with a pending partial.
    DictationTranscript transcript{"kept", "partial"};
    // A blank partial clears the stored partial.
    transcript.apply("   ", false);
    EXPECT_EQ(transcript, (DictationTranscript{"kept", ""}));
    transcript.apply("next", false);
    // A blank or empty final result also clears the partial but adds nothing to finalized.
    transcript.apply(" \t\n ", true);
    EXPECT_EQ(transcript, (DictationTranscript{"kept", ""}));
    transcript.apply("", true);
    EXPECT_EQ(transcript, (DictationTranscript{"kept", ""}));
    // A transcript holding only a partial result is not empty.
    transcript.reset();
    transcript.apply("uh", false);
    EXPECT_FALSE(transcript.isEmpty());
    EXPECT_EQ(transcript.display(), "uh");
    EXPECT_EQ(transcript.deliverable(), "");
}

TEST(DictationTranscript, TrimsBlanksAndNewlinesOnly) {
    DictationTranscript transcript;
    transcript.apply("\u00A0\r\nword\u0085\t", true);
    EXPECT_EQ(transcript.finalized, "word");
    // The line and paragraph separators are not in the set the recogniser results are trimmed of.
    transcript.apply("\u2028x", true);
    EXPECT_EQ(transcript.finalized, "word \u2028x");
}

// Feeds each result as final and compares finalized with joined applied in turn to Text::sanitized
// results. apply must therefore clean and join exactly as these two functions do, including for
// the lone 0xFF byte at the end.
TEST(DictationTranscript, ApplyAgreesWithJoined) {
    const char* results[] = {"so", "...", "I said", "\u2019twas", "+1", "ok", "(", "fine", ")", "\xFF"};
    DictationTranscript transcript;
    std::string expected;
    for (const char* result : results) {
        SCOPED_TRACE(result);
        transcript.apply(result, true);
        expected = DictationTranscript::joined(expected, Text::sanitized(result));
        EXPECT_EQ(transcript.finalized, expected);
    }
}

}  // namespace
}  // namespace corvane
