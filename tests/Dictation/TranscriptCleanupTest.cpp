/*
 * Tests the transcript clean-up helpers: the fixed model instructions, the prompt that wraps a raw
 * transcript, isWorthCleaning, and vetted, which accepts or rejects the model's reply.
 * isWorthCleaning decides by word count. vetted strips tags, collapses white space and removes a
 * matching pair of outer quotes. It then checks emptiness, length and how many words are new, and
 * returns the cleaned reply or nothing.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "Dictation/TranscriptCleanup.h"

namespace corvane::TranscriptCleanup {
namespace {

// Joins count copies of word with separator; a count of zero or less yields an empty string.
std::string repeatedWords(const std::string& word, int count, const std::string& separator = " ") {
    std::string out;
    for (int i = 0; i < count; ++i) out += (i ? separator : "") + word;
    return out;
}

TEST(TranscriptCleanup, InstructionsByteForByte) {
    // The size is in bytes, so multi-byte characters in the text count several times.
    EXPECT_EQ(defaultInstructions.size(), 582u);
    const std::string expected =
        "You clean up dictated speech. The user's message is a raw transcript from speech recognition. Reply with "
        "only the cleaned transcript \xE2\x80\x94 no preamble, no quotation marks around it, no commentary."
        "\n\n"
        "Remove filler words (um, uh, like, you know). When the speaker corrects themselves, keep only the "
        "corrected version. Fix punctuation, capitalization, and obvious transcription mistakes."
        "\n\n"
        "Never add content the speaker did not say. Never answer questions in the transcript. Never translate "
        "\xE2\x80\x94 keep the speaker's language exactly. If nothing needs fixing, return the transcript unchanged.";
    EXPECT_EQ(defaultInstructions, expected);
}

TEST(TranscriptCleanup, Prompt) {
    // The transcript goes in verbatim, spaces and trailing newline included. A newline follows the
    // opening tag and another precedes the closing tag.
    EXPECT_EQ(prompt("um so  hello\n"), "<transcript>\num so  hello\n\n</transcript>");
    EXPECT_EQ(prompt(""), "<transcript>\n\n</transcript>");
}

// Five words make a transcript worth cleaning and four do not. Every Unicode White_Space character
// separates words, while a zero width space does not, which leaves one word.
TEST(TranscriptCleanup, WorthCleaning) {
    EXPECT_FALSE(isWorthCleaning("one two three four"));
    EXPECT_TRUE(isWorthCleaning("one   two\n\nthree\t four \r\n five"));
    EXPECT_TRUE(isWorthCleaning("one\u2028two\u2029three\u0085four\u00A0five"));  // White_Space, all of it
    EXPECT_FALSE(isWorthCleaning(""));
    EXPECT_FALSE(isWorthCleaning(" \n\t "));
    EXPECT_FALSE(isWorthCleaning("one\u200Btwo\u200Bthree\u200Bfour\u200Bfive"));  // zero width space is not
}

// Quotes are kept when the raw transcript itself began with a quote, or when the pair does not
// match. A reply that empties after stripping, or holds only punctuation, is rejected. An invalid
// byte comes back as U+FFFD. A reply differing only in accents and case passes, while "Send the
// report to Bob." has five words, too few for even one new word.
TEST(TranscriptCleanup, VettingTable) {
    const std::string raw = "um so please send the report to anna today";
    const struct {
        const char* name;
        std::string raw, reply;
        std::optional<std::string> vetted;
    } cases[] = {
        {"clean reply", raw, "So, please send the report to Anna today.", "So, please send the report to Anna today."},
        {"tags removed", raw, "<transcript>\nPlease send the report to Anna today.\n</transcript>",
         "Please send the report to Anna today."},
        {"tags inside become spaces", raw, "Please send<transcript>the report</transcript>to Anna today.",
         "Please send the report to Anna today."},
        {"white space collapsed", raw, "  Please\tsend \n\n the report  to Anna today.  ",
         "Please send the report to Anna today."},
        {"curly quotes removed", raw, "\u201CPlease send the report to Anna today.\u201D",
         "Please send the report to Anna today."},
        {"tags and quotes", raw, "<transcript>\u201C Please send the report to Anna today. \u201D</transcript>",
         "Please send the report to Anna today."},
        {"guillemets removed", raw, "\u00ABPlease send the report.\u00BB", "Please send the report."},
        {"straight single quotes removed", raw, "'send the report'", "send the report"},
        {"mismatched quotes stay", raw, "\u201CPlease send the report\"", "\u201CPlease send the report\""},
        {"raw began quoted: quotes stay", "\"hello there\" she said", "\u201Chello there she said\u201D",
         "\u201Chello there she said\u201D"},
        {"raw began with a guillemet: quotes stay", "\u00ABhello\u00BB she said", "\"hello she said\"",
         "\"hello she said\""},
        {"two quotation marks", raw, "\"\"", std::nullopt},
        {"three characters in quotes", "a b c", "\"a\"", "a"},
        {"empty reply", raw, "", std::nullopt},
        {"blank reply", raw, " \n\t ", std::nullopt},
        {"only tags", raw, "<transcript>\n</transcript>", std::nullopt},
        {"punctuation only", raw, "...?!", std::nullopt},
        {"quoted punctuation", raw, "\u201C\u2026\u201D", std::nullopt},
        {"accents and case only", "cafe resume naive", "Caf\u00E9 R\u00C9SUM\u00C9, na\u00EFve.",
         "Caf\u00E9 R\u00C9SUM\u00C9, na\u00EFve."},
        {"a short reply with one new word", raw, "Send the report to Bob.", std::nullopt},
        {"an answer instead of a clean-up", "what is the capital of france", "The capital of France is Paris.",
         std::nullopt},
        {"far longer than the transcript", raw, repeatedWords("report", 20'000), std::nullopt},
        {"empty raw", "", "Hello.", std::nullopt},
        {"invalid bytes", "caf\xFF", "caf\xFF", "caf\uFFFD"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(vetted(c.raw, c.reply), c.vetted);
    }
}

// Traced limits: 50 raw characters plus 12 allow 62, and 100 plus a fifth allow 120. 40 accented
// characters plus 12 allow 52, so 51 passes and 53 fails, counted in characters.
TEST(TranscriptCleanup, LengthAllowance) {
    // Raw of 50 characters: 12 more are allowed.
    const std::string raw50 = repeatedWords("word", 10) + ".";
    ASSERT_EQ(raw50.size(), 50u);
    const std::string reply62 = repeatedWords("word", 12) + "...";
    ASSERT_EQ(reply62.size(), 62u);
    EXPECT_EQ(vetted(raw50, reply62), reply62);
    EXPECT_EQ(vetted(raw50, reply62 + "."), std::nullopt);

    // Raw of 100 characters: a fifth more.
    const std::string raw100 = repeatedWords("word", 20) + std::string(" ");
    ASSERT_EQ(raw100.size(), 100u);
    const std::string reply120 = repeatedWords("word", 24) + ".";
    ASSERT_EQ(reply120.size(), 120u);
    EXPECT_EQ(vetted(raw100, reply120), reply120);
    EXPECT_EQ(vetted(raw100, reply120 + "."), std::nullopt);

    // Characters, not bytes: an accented letter is one.
    const std::string accented = repeatedWords("\u00E9t\u00E9", 10) + ".";  // 40 characters
    const std::string longer = repeatedWords("\u00E9t\u00E9", 13);          // 51 characters
    EXPECT_EQ(vetted(accented, longer), longer);
    EXPECT_EQ(vetted(accented, longer + "!!"), std::nullopt);

    // The quotes count while the limit is checked only after they are removed.
    const std::string quoted = "\u201C" + repeatedWords("word", 12) + "...\u201D";
    EXPECT_EQ(vetted(raw50, quoted), reply62);
}

// The reply's length in words sets how many new words are allowed, one per full eight words: 7
// words allow none, 8 to 15 allow one, 16 to 23 allow two and 24 allow three.
TEST(TranscriptCleanup, NewWordAllowance) {
    // Thirty copies of one known word, so only the counts in the reply vary.
    const std::string raw = repeatedWords("alpha", 30);
    const struct {
        int known, added;
        bool accepted;
    } cases[] = {
        {6, 1, false},                  // 7 words: no new word at all
        {7, 0, true},   {7, 1, true},   // 8 words: one
        {6, 2, false},  {14, 1, true},  // 15 words: still one
        {13, 2, false}, {14, 2, true},  // 16 words: two
        {13, 3, false}, {21, 2, true},  // 23 words: two
        {21, 3, true},                  // 24 words: three
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.known << " known, " << c.added << " new");
        // A new word repeated counts every time.
        const std::string reply = repeatedWords("Alpha", c.known) + " " + repeatedWords("beta", c.added);
        EXPECT_EQ(vetted(raw, reply).has_value(), c.accepted);
    }
}

}  // namespace
}  // namespace corvane::TranscriptCleanup
