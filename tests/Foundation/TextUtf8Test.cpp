/*
 * Tests the low-level UTF-8 layer: decoding one scalar at a time, replacing ill-formed bytes with
 * U+FFFD by maximal subparts, encoding scalars, splitting lines, stripping a byte order mark,
 * ASCII helpers and quoting words for messages. The decoder is checked three ways: hand-picked
 * cases, a round trip of every scalar, and an exhaustive comparison of short byte sequences with
 * the reading ICU gives through the Regex wrapper. The line tests check that lineSpans reproduces
 * its input byte for byte, while lines and linesAtEachBreak return sanitized content.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <ios>
#include <locale>
#include <string>
#include <string_view>
#include <vector>

#include "Foundation/Text.h"
#include "Foundation/TextUtf8.h"

namespace corvane::Text {
namespace {

const std::string kFamily = "\U0001F468\u200D\U0001F469\u200D\U0001F467\u200D\U0001F466";
const std::string kFFFD = "\uFFFD";

// --- UTF-8

TEST(TextUtf8, SanitizedReplacesMaximalSubparts) {
    // Each row is checked with sanitized, isValidUtf8 and a round trip through scalars and
    // fromScalars; a text is valid exactly when sanitizing leaves it unchanged.
    const struct {
        const char* name;
        std::string in, out;
    } cases[] = {
        {"valid", "caf\u00E9 " + kFamily, "caf\u00E9 " + kFamily},
        {"embedded NUL", std::string("a\0b", 3), std::string("a\0b", 3)},
        {"stray byte",
         "a\xFF"
         "b",
         "a" + kFFFD + "b"},
        {"lone continuation", "\x80", kFFFD},
        {"truncated sequence", "\xE2\x82", kFFFD},
        {"truncated at the end", "ok\xF0\x9F\x98", "ok" + kFFFD},
        {"overlong", "\xC0\xAF", kFFFD + kFFFD},
        {"bad second byte", "\xF0\x80\x80", kFFFD + kFFFD + kFFFD},
        {"surrogate", "\xED\xA0\x80", kFFFD + kFFFD + kFFFD},
        {"above U+10FFFF", "\xF4\x90\x80\x80", kFFFD + kFFFD + kFFFD + kFFFD},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(sanitized(c.in), c.out);
        EXPECT_EQ(isValidUtf8(c.in), c.in == c.out);
        EXPECT_EQ(fromScalars(scalars(c.in)), c.out);
    }
}

TEST(TextUtf8, ScalarsRoundTrip) {
    EXPECT_EQ(scalars("a\u00E9\U0001F600"), (std::u32string{U'a', 0xE9, 0x1F600}));
    // A surrogate and a value above U+10FFFF each become U+FFFD when encoded.
    EXPECT_EQ(fromScalars(std::u32string{0xD800, 0x110000, U'a'}), kFFFD + kFFFD + "a");
    std::string out;
    appendScalar(out, 0x20AC);
    EXPECT_EQ(out, "\u20AC");
}

TEST(TextUtf8, EveryScalarIsWrittenAndReadBack) {
    // Every scalar except the surrogates must encode to 1, 2, 3 or 4 bytes, split at 0x80, 0x800
    // and 0x10000 (e.g. U+20AC takes 3), and decode back to itself; ASSERT stops at the first
    // failure, and the hex output names the scalar.
    for (char32_t c = 0; c <= 0x10FFFF; ++c) {
        if (c >= 0xD800 && c <= 0xDFFF) continue;
        std::string encoded;
        appendScalar(encoded, c);
        const std::size_t expectedLength = c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4;
        ASSERT_EQ(encoded.size(), expectedLength) << std::hex << static_cast<std::uint32_t>(c);
        const ScalarAt read = scalarAt(encoded, 0);
        ASSERT_TRUE(read.valid && read.scalar == c && read.length == expectedLength)
            << std::hex << static_cast<std::uint32_t>(c);
    }
}

// For ill-formed input the scalar is U+FFFD and length is the span read: a lead cut short after
// correct continuations covers them all (F0 9F 98 gives 3), while a second byte out of range for
// its lead (overlong, surrogate, above U+10FFFF) leaves only the lead byte.
TEST(TextUtf8, ScalarAtReadsOneScalarOrTheMaximalIllFormedPart) {
    const struct {
        const char* name;
        std::string text;
        std::size_t index;
        ScalarAt expected;
    } cases[] = {
        {"ASCII", "ab", 1, {U'b', 1, true}},
        {"two bytes", "\u00E9", 0, {0xE9, 2, true}},
        {"three bytes", "x\u20AC", 1, {0x20AC, 3, true}},
        {"four bytes", "\U0001F600", 0, {0x1F600, 4, true}},
        {"continuation byte alone", "\x80", 0, {0xFFFD, 1, false}},
        {"overlong lead", "\xC1\xBF", 0, {0xFFFD, 1, false}},
        {"lead past U+10FFFF", "\xF5\x80\x80\x80", 0, {0xFFFD, 1, false}},
        {"cut short by the end", "\xF0\x9F\x98", 0, {0xFFFD, 3, false}},
        {"cut short by ASCII", "\xE2\x82x", 0, {0xFFFD, 2, false}},
        {"overlong three bytes", "\xE0\x9F\xBF", 0, {0xFFFD, 1, false}},
        {"surrogate", "\xED\xA0\x80", 0, {0xFFFD, 1, false}},
        {"overlong four bytes", "\xF0\x8F\xBF\xBF", 0, {0xFFFD, 1, false}},
        {"above U+10FFFF", "\xF4\x90\x80\x80", 0, {0xFFFD, 1, false}},
        {"bad third byte", "\xF0\x9F\x41", 0, {0xFFFD, 2, false}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const ScalarAt read = scalarAt(c.text, c.index);
        EXPECT_EQ(read.scalar, c.expected.scalar);
        EXPECT_EQ(read.length, c.expected.length);
        EXPECT_EQ(read.valid, c.expected.valid);
    }
}

TEST(TextUtf8, PreviousScalarStartStepsBackOverContinuationBytes) {
    // Byte starts are a at 0, é at 1, € at 3 and the emoji at 6, and the text ends at 10, so each
    // boundary steps back to the previous one.
    const std::string text = "a\u00E9\u20AC\U0001F600";
    EXPECT_EQ(previousScalarStart(text, 1), 0u);
    EXPECT_EQ(previousScalarStart(text, 3), 1u);
    EXPECT_EQ(previousScalarStart(text, 6), 3u);
    EXPECT_EQ(previousScalarStart(text, 10), 6u);
}

// The rules over ICU read UTF-8 through ICU's own converter, and a set of every code point in a
// regular expression matches one scalar (where "." would take CR LF whole): each match kept as
// it is gives ICU's reading of the bytes, each replaced by one byte gives its count of scalars.
std::string readByIcu(std::string_view bytes, std::size_t& scalarCount) {
    // Static, so the pattern is compiled once; the class spans every code point.
    static const Regex anyScalar("[\\x{0}-\\x{10FFFF}]");
    // Each match becomes one byte, so the size is ICU's scalar count: "\xE2\x82x" gives "xx", size
    // 2.
    scalarCount = anyScalar.replaceAll(bytes, "x").size();
    return anyScalar.replaceAll(bytes, "$0");
}

// Bytes at the edges of every range the reader tells apart.
const std::vector<unsigned char> kEdgeBytes = {0x00, 0x41, 0x7F, 0x80, 0x8F, 0x90, 0x9F, 0xA0, 0xBF,
                                               0xC0, 0xC1, 0xC2, 0xDF, 0xE0, 0xE1, 0xEC, 0xED, 0xEE,
                                               0xEF, 0xF0, 0xF1, 0xF3, 0xF4, 0xF5, 0xFF};

// Every byte sequence of `length` that starts with a byte of `firsts` and goes on with bytes
// of `rest`, in batches joined by "|" (a byte that ends any sequence), compared with ICU's
// reading; a batch that differs is gone through case by case.
void expectReadAsIcuReads(const std::vector<unsigned char>& firsts, const std::vector<unsigned char>& rest,
                          std::size_t length) {
    // digits works as a mixed-radix odometer: position 0 indexes firsts, every other position
    // indexes rest.
    std::vector<std::size_t> digits(length, 0);
    const auto choices = [&](std::size_t position) { return position == 0 ? firsts : rest; };
    bool done = false;
    while (!done) {
        std::vector<std::string> batch;
        std::string joined;
        // Sequences go into batches of up to 4096 so that most of the work is one comparison per
        // batch.
        while (!done && batch.size() < 4096) {
            std::string sequence;
            for (std::size_t position = 0; position < length; ++position) {
                sequence.push_back(static_cast<char>(choices(position)[digits[position]]));
            }
            joined += sequence + "|";
            batch.push_back(std::move(sequence));
            std::size_t position = 0;
            while (position < length && ++digits[position] == choices(position).size()) digits[position++] = 0;
            done = position == length;
        }
        std::size_t icuScalars = 0;
        // Fast path: the whole batch agrees with ICU in both text and scalar count, so go to the
        // next batch.
        if (sanitized(joined) == readByIcu(joined, icuScalars) && scalars(joined).size() == icuScalars) continue;
        // Otherwise each sequence is checked alone, and ASSERT names the first that differs.
        for (const std::string& sequence : batch) {
            std::size_t count = 0;
            const std::string expected = readByIcu(sequence, count);
            ASSERT_EQ(sanitized(sequence), expected) << testing::PrintToString(sequence);
            ASSERT_EQ(scalars(sequence).size(), count) << testing::PrintToString(sequence);
            ASSERT_EQ(isValidUtf8(sequence), sequence == expected) << testing::PrintToString(sequence);
        }
        // Reached only when each sequence passes alone but the joined batch did not.
        FAIL() << "a batch differs from ICU's reading, but none of its sequences alone";
    }
}

// Lengths 1 and 2 use every byte (65,536 pairs); length 3 uses the 25 edge bytes (15,625
// sequences).
TEST(TextUtf8, ReadsEveryShortSequenceAsIcuReadsIt) {
    std::vector<unsigned char> everyByte;
    for (int byte = 0; byte < 256; ++byte) everyByte.push_back(static_cast<unsigned char>(byte));
    expectReadAsIcuReads(everyByte, everyByte, 1);
    expectReadAsIcuReads(everyByte, everyByte, 2);
    expectReadAsIcuReads(kEdgeBytes, kEdgeBytes, 3);
    // Only 0xF0-0xF4 begin a sequence of four; after any other first byte the reading is that of
    // a shorter sequence, checked above.
    expectReadAsIcuReads({0xF0, 0xF1, 0xF3, 0xF4}, kEdgeBytes, 4);
}

// --- Line breaks

TEST(TextLines, SplitAtEveryLineBreak) {
    using Lines = std::vector<std::string>;
    // lines treats CR LF as one break, while linesAtEachBreak splits it into two, which adds an
    // empty string; a trailing break gives a final empty line, and empty text gives one empty
    // line.
    const struct {
        std::string in;
        Lines lines, atEachBreak;
    } cases[] = {
        {"a\r\nb\nc", {"a", "b", "c"}, {"a", "", "b", "c"}},
        {"a\n", {"a", ""}, {"a", ""}},
        {"", {""}, {""}},
        {"x\u2028y\u0085z\rw\u2029v\vu\ft", {"x", "y", "z", "w", "v", "u", "t"}, {"x", "y", "z", "w", "v", "u", "t"}},
        {"\r\r\n", {"", "", ""}, {"", "", "", ""}},
        {"\n\r", {"", "", ""}, {"", "", ""}},  // LF CR is two breaks
        {"\xFF\n\xE2\x82", {kFFFD, kFFFD}, {kFFFD, kFFFD}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(lines(c.in), c.lines);
        EXPECT_EQ(linesAtEachBreak(c.in), c.atEachBreak);
    }
}

// Spans cut the text as `lines` does, keep each break and repair nothing, so that an editor can
// put back every line it leaves.
TEST(TextLines, SpansKeepEveryBreakAndByte) {
    using Spans = std::vector<LineSpan>;
    // Each span holds a line's raw content and the break that ended it; the last span has an empty
    // break.
    const struct {
        std::string in;
        Spans spans;
    } cases[] = {
        {"", {{"", ""}}},
        {"a\r\nb\nc", {{"a", "\r\n"}, {"b", "\n"}, {"c", ""}}},
        {"a\rb\r", {{"a", "\r"}, {"b", "\r"}, {"", ""}}},
        {"\r\r\n\n\r", {{"", "\r"}, {"", "\r\n"}, {"", "\n"}, {"", "\r"}, {"", ""}}},
        {"x\u2028y\u0085z\u2029\v\f",
         {{"x", "\u2028"}, {"y", "\u0085"}, {"z", "\u2029"}, {"", "\v"}, {"", "\f"}, {"", ""}}},
        {"\xFF\xE2\x80\n\xC2", {{"\xFF\xE2\x80", "\n"}, {"\xC2", ""}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in);
        const Spans spans = lineSpans(c.in);
        EXPECT_EQ(spans, c.spans);
        std::string joined;
        std::vector<std::string> contents;
        for (const LineSpan& span : spans) {
            joined.append(span.content).append(span.lineBreak);
            // Sanitizing each span's content must reproduce what lines returns.
            contents.push_back(sanitized(span.content));
        }
        EXPECT_EQ(joined, c.in);
        EXPECT_EQ(contents, lines(c.in));
    }
}

// Only one complete leading EF BB BF is removed; a second mark, a mark later on or a partial mark
// stays.
TEST(TextLines, ALeadingByteOrderMarkIsNoPartOfTheText) {
    EXPECT_EQ(withoutByteOrderMark("\xEF\xBB\xBF"
                                   "allow:"),
              "allow:");
    EXPECT_EQ(withoutByteOrderMark("\xEF\xBB\xBF\xEF\xBB\xBF"), "\xEF\xBB\xBF");  // only the first
    EXPECT_EQ(withoutByteOrderMark("a\xEF\xBB\xBF"), "a\xEF\xBB\xBF");
    EXPECT_EQ(withoutByteOrderMark("\xEF\xBB"), "\xEF\xBB");
    EXPECT_EQ(withoutByteOrderMark(""), "");
}

// --- ASCII

TEST(TextAscii, ClassesAndCaseAgreeWithTheClassicLocale) {
    // The classic locale serves as the reference for the ASCII helpers.
    const std::locale& classic = std::locale::classic();
    for (int value = 0; value < 256; ++value) {
        const char c = static_cast<char>(value);
        SCOPED_TRACE(value);
        const bool ascii = value < 0x80;
        EXPECT_EQ(isAscii(c), ascii);
        EXPECT_EQ(isAsciiDigit(c), ascii && std::isdigit(c, classic));
        EXPECT_EQ(isAsciiLetter(c), ascii && std::isalpha(c, classic));
        EXPECT_EQ(isAsciiHexDigit(c), ascii && std::isxdigit(c, classic));
        EXPECT_EQ(isAsciiWhiteSpace(c), ascii && std::isspace(c, classic));
        // Bytes at or above 0x80 come back unchanged.
        EXPECT_EQ(lowercasedAscii(c), ascii ? std::tolower(c, classic) : c);
        const std::string digit(1, c);
        // The hex value of a hex digit, otherwise -1.
        EXPECT_EQ(asciiHexValue(c),
                  isAsciiHexDigit(c) ? static_cast<int>(std::strtol(digit.c_str(), nullptr, 16)) : -1);
        // The ASCII part of White_Space.
        if (ascii) {
            EXPECT_EQ(isAsciiWhiteSpace(c), isWhiteSpace(static_cast<char32_t>(value)));
        }
    }
}

TEST(TextAscii, LowercasingATextLeavesEveryOtherByte) {
    EXPECT_EQ(lowercasedAscii("\u00C9DIT /opt/CLAUDE.EXE \u00C0B"), "\u00C9dit /opt/claude.exe \u00C0b");
    // Only A–Z change; NUL and the invalid byte stay as they are.
    EXPECT_EQ(lowercasedAscii(std::string_view("A\0B\xFF", 4)), std::string("a\0b\xFF", 4));
    EXPECT_EQ(lowercasedAscii(""), "");
}

// --- Words from outside, shown in messages

TEST(TextQuoted, AWordIsShownQuotedWithWhatWouldMoveTheLineEscaped) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"install", "'install'"},
        {"", "''"},
        {"gr\u00FCn \U0001F600", "'gr\u00FCn \U0001F600'"},
        {"it's", "'it\\'s'"},
        {"C:\\dir", "'C:\\\\dir'"},
        {"a\nb\tc\rd", "'a\\nb\\tc\\rd'"},
        {"\x1b[31mred\x07\x7f", "'\\x1B[31mred\\x07\\x7F'"},
        {std::string("nul\0byte", 8), "'nul\\x00byte'"},
        {"\u0085next\u2028line\u2029", "'\\u0085next\\u2028line\\u2029'"},
        {"\u202Eevil\u2066x\u2069\u200F\u061C", "'\\u202Eevil\\u2066x\\u2069\\u200F\\u061C'"},
        {"caf\xE9 \xF0\x9F\x98", "'caf\\xE9 \\xF0\\x9F\\x98'"},
    };
    for (const auto& [word, shown] : cases) {
        SCOPED_TRACE(shown);
        EXPECT_EQ(quotedForMessage(word), shown);
    }
}

TEST(TextQuoted, ALongWordIsCutAfterItsFirstCharacters) {
    // The default limit is 64 characters: a word of 64 is shown whole, and a longer one is cut
    // with "…" inside the quotes.
    EXPECT_EQ(quotedForMessage(std::string(64, 'x')), "'" + std::string(64, 'x') + "'");
    EXPECT_EQ(quotedForMessage(std::string(128 * 1024, 'x')), "'" + std::string(64, 'x') + "\u2026'");
    EXPECT_EQ(quotedForMessage("\u00FC\u00FC\u00FC", 2), "'\u00FC\u00FC\u2026'");  // characters, not bytes
    // The limit counts characters of the word, not of the escaped output: "a\nbc" at 2 keeps "a"
    // and the newline.
    EXPECT_EQ(quotedForMessage("a\nbc", 2), "'a\\n\u2026'");
    EXPECT_EQ(quotedForMessage("abc", 0), "'\u2026'");
}

}  // namespace
}  // namespace corvane::Text
