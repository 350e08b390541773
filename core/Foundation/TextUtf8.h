// The text rules that need no Unicode tables: UTF-8 validation and repair, scalars, line breaks,
// and ASCII classes and case. Nothing here reaches ICU, so a program that needs only these (the
// hook tool) links without it; Text.h includes this header, and the rest of the library reaches
// these rules through it.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace corvane::Text {

// --- UTF-8
bool isValidUtf8(std::string_view text);
// The text with every invalid UTF-8 sequence replaced by U+FFFD (one U+FFFD for each maximal
// subpart of an ill-formed sequence, the Unicode-recommended practice).
std::string sanitized(std::string_view text);
// The Unicode scalars of the text (invalid sequences read as U+FFFD).
std::u32string scalars(std::string_view text);
// Surrogates and values above U+10FFFF are written as U+FFFD.
std::string fromScalars(std::u32string_view scalars);
void appendScalar(std::string& out, char32_t scalar);
// U+FEFF as UTF-8, which some editors write at the start of a file; it is no part of the text.
constexpr std::string_view byteOrderMark = "\xEF\xBB\xBF";
// The text without a leading byte-order mark.
std::string_view withoutByteOrderMark(std::string_view text);

// The scalar that starts at byte `index` of `text` (which must lie inside it) and the number of
// bytes it takes; an ill-formed sequence reads as U+FFFD over its maximal subpart (at least one
// byte), with `valid` false.
struct ScalarAt {
    char32_t scalar;
    std::size_t length;
    bool valid;
};
ScalarAt scalarAt(std::string_view text, std::size_t index);
// The byte offset where the scalar that ends at `end` starts, in valid UTF-8 (0 < end <= size).
std::size_t previousScalarStart(std::string_view validText, std::size_t end);

// --- Words from outside, shown in messages
// How many characters of such a word a message shows.
inline constexpr std::size_t kShownWordLength = 64;
// A word from outside (an item of a command line, a variable's value) as a message shows it: in
// single quotes; a quote or backslash in it after a backslash; every control character (C0, DEL,
// C1), line or paragraph separator and bidirectional formatting character as an escape ("\n",
// "\t", "\r", "\x1B", "\u202E"); a byte that is no part of valid UTF-8 as "\xFF"; and a word of
// more than `limit` characters (Unicode scalars) cut after `limit` of them, with "…".
std::string quotedForMessage(std::string_view word, std::size_t limit = kShownWordLength);

// --- Line breaks
bool isLineBreak(char32_t c);  // U+000A-U+000D, U+0085, U+2028, U+2029
// The lines of the text, split at every line break (CR LF counts as one break). n breaks give
// n + 1 lines, so a final break leaves an empty last line and the empty text is one empty line.
std::vector<std::string> lines(std::string_view text);
// As `lines`, but every line-break character ends a line by itself: CR LF gives an empty line
// between the two, and line numbers count it.
std::vector<std::string> linesAtEachBreak(std::string_view text);
// One line of a text and the line break that ends it (empty for the last line), both views into
// the text.
struct LineSpan {
    std::string_view content;
    std::string_view lineBreak;

    bool operator==(const LineSpan&) const = default;
};
// The lines of the text cut as `lines` cuts them, CR LF as one break, but as the text stands:
// nothing is repaired, so the contents and breaks joined in order give the text byte for byte.
// For editors that must keep every line they do not change.
std::vector<LineSpan> lineSpans(std::string_view text);

// --- ASCII, byte by byte (a byte of a multi-byte UTF-8 sequence is never ASCII)
constexpr bool isAscii(char c) { return static_cast<unsigned char>(c) < 0x80; }
// The ASCII part of White_Space: space, tab, line feed, vertical tab, form feed, carriage return.
constexpr bool isAsciiWhiteSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
// Space, tab, line feed and carriage return: that white space without the vertical tab and the
// form feed (git's, in its configuration files).
constexpr bool isAsciiBlankOrLineEnd(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
constexpr bool isAsciiDigit(char c) { return c >= '0' && c <= '9'; }
constexpr bool isAsciiLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
constexpr bool isAsciiHexDigit(char c) { return isAsciiDigit(c) || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f'); }
// The value of a hexadecimal digit of either case; -1 for any other byte.
constexpr int asciiHexValue(char c) {
    if (isAsciiDigit(c)) return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}
// "A"-"Z" lowered; every other byte unchanged.
constexpr char lowercasedAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }
// The text with its ASCII letters lowered and every other byte unchanged.
std::string lowercasedAscii(std::string_view text);

}  // namespace corvane::Text
