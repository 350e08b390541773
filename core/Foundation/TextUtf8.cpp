/*
 * Implements UTF-8 decoding, validation, repair and encoding, line splitting and quoting for
 * messages, all without Unicode tables. `scalarAt` is the one decoder. `isValidUtf8`, `sanitized`,
 * `scalars`, `splitSpans` and `quotedForMessage` each walk the text by the lengths it returns, so
 * an ill-formed sequence is stepped over as one maximal subpart. `lines` and `linesAtEachBreak`
 * repair the text before splitting, while `lineSpans` splits it as it stands. `appendScalar` is
 * the encoder behind `sanitized` and `fromScalars`.
 */
#include "Foundation/TextUtf8.h"

#include <cstdint>

namespace corvane::Text {

namespace {

constexpr char32_t kReplacement = 0xFFFD;

// The lines of the text as it stands, with the break that ends each; invalid sequences never
// hold a line break, so they are left for the caller to read or repair.
std::vector<LineSpan> splitSpans(std::string_view text, bool crlfIsOneBreak) {
    std::vector<LineSpan> result;
    std::size_t lineStart = 0;
    std::size_t index = 0;
    while (index < text.size()) {
        // An invalid sequence reads as U+FFFD, never a line break, so its bytes stay inside the
        // line's content.
        const ScalarAt s = scalarAt(text, index);
        if (isLineBreak(s.scalar)) {
            std::size_t breakEnd = index + s.length;
            // With crlfIsOneBreak a CR directly followed by LF takes both bytes as one break:
            // "a\r\nb" gives the spans ("a", "\r\n") and ("b", "").
            if (crlfIsOneBreak && s.scalar == U'\r' && breakEnd < text.size() && text[breakEnd] == '\n') ++breakEnd;
            result.push_back({text.substr(lineStart, index - lineStart), text.substr(index, breakEnd - index)});
            lineStart = index = breakEnd;
        } else {
            index += s.length;
        }
    }
    // The text after the last break is always a line, so n breaks give n + 1 spans and the empty
    // text gives one empty span.
    result.push_back({text.substr(lineStart), {}});
    return result;
}

std::vector<std::string> splitLines(std::string_view text, bool crlfIsOneBreak) {
    // The spans are views into this local copy, so each content is copied into an owned string
    // before the copy goes away.
    const std::string valid = sanitized(text);
    std::vector<std::string> result;
    for (const LineSpan& line : splitSpans(valid, crlfIsOneBreak)) result.emplace_back(line.content);
    return result;
}

}  // namespace

// --- UTF-8

ScalarAt scalarAt(std::string_view text, std::size_t index) {
    // The caller must pass an index inside the text; nothing here checks it.
    const auto lead = static_cast<std::uint8_t>(text[index]);
    if (lead < 0x80) return {lead, 1, true};
    // The lead byte fixes the length and the range of the first continuation byte, which keeps
    // out overlong forms, surrogates and values above U+10FFFF; every later continuation byte
    // is 0x80-0xBF. Bytes 0x80-0xC1 and 0xF5-0xFF never lead.
    std::size_t length = 0;
    char32_t value = 0;
    std::uint8_t low = 0x80;
    std::uint8_t high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        value = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        value = lead & 0x0F;
        // After E0 the next byte must be A0-BF, which keeps out overlong three-byte forms; after
        // ED it must be 80-9F, which keeps out the surrogates D800-DFFF.
        if (lead == 0xE0) low = 0xA0;
        if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        value = lead & 0x07;
        // After F0 the next byte must be 90-BF, which keeps out overlong forms; after F4 it must
        // be 80-8F, which keeps values at or below U+10FFFF.
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;
    } else {
        return {kReplacement, 1, false};
    }
    for (std::size_t taken = 1; taken < length; ++taken) {
        // The length returned is the bytes read so far, the maximal subpart: "E2 82 41" reads as
        // U+FFFD over two bytes, and 41 is decoded next on its own.
        if (index + taken >= text.size()) return {kReplacement, taken, false};
        const auto next = static_cast<std::uint8_t>(text[index + taken]);
        if (next < low || next > high) return {kReplacement, taken, false};
        value = (value << 6) | (next & 0x3F);
        // Only the first continuation byte has a narrowed range; every later one is 80-BF.
        low = 0x80;
        high = 0xBF;
    }
    return {value, length, true};
}

std::size_t previousScalarStart(std::string_view validText, std::size_t end) {
    // Steps back over continuation bytes (10xxxxxx) and stops at byte 0; end must be above 0.
    std::size_t start = end - 1;
    while (start > 0 && (static_cast<std::uint8_t>(validText[start]) & 0xC0) == 0x80) --start;
    return start;
}

bool isValidUtf8(std::string_view text) {
    std::size_t index = 0;
    while (index < text.size()) {
        // ASCII bytes skip the decoder call.
        if (static_cast<std::uint8_t>(text[index]) < 0x80) {
            ++index;
            continue;
        }
        const ScalarAt s = scalarAt(text, index);
        if (!s.valid) return false;
        index += s.length;
    }
    return true;
}

std::string sanitized(std::string_view text) {
    // Valid text is copied unchanged, without the byte-by-byte rebuild below.
    if (isValidUtf8(text)) return std::string(text);
    std::string out;
    // A replacement takes three bytes where the subpart it covers may be one, so the output can
    // grow past the input's size.
    out.reserve(text.size() + 8);
    std::size_t index = 0;
    while (index < text.size()) {
        const ScalarAt s = scalarAt(text, index);
        if (s.valid) {
            out.append(text.substr(index, s.length));
        } else {
            appendScalar(out, kReplacement);
        }
        index += s.length;
    }
    return out;
}

std::u32string scalars(std::string_view text) {
    std::u32string out;
    // Each scalar takes at least one byte, so the byte count bounds the scalar count.
    out.reserve(text.size());
    std::size_t index = 0;
    while (index < text.size()) {
        const ScalarAt s = scalarAt(text, index);
        out.push_back(s.scalar);
        index += s.length;
    }
    return out;
}

std::string fromScalars(std::u32string_view scalars) {
    std::string out;
    out.reserve(scalars.size());
    for (const char32_t c : scalars) appendScalar(out, c);
    return out;
}

void appendScalar(std::string& out, char32_t scalar) {
    // Replacing these keeps the output valid UTF-8 whatever scalars come in.
    if (scalar > 0x10FFFF || (scalar >= 0xD800 && scalar <= 0xDFFF)) scalar = kReplacement;
    if (scalar < 0x80) {
        out.push_back(static_cast<char>(scalar));
    } else if (scalar < 0x800) {
        // For example U+00E9 gives C3 A9: 0xC0 | 0x03, then 0x80 | 0x29.
        out.push_back(static_cast<char>(0xC0 | (scalar >> 6)));
        out.push_back(static_cast<char>(0x80 | (scalar & 0x3F)));
    } else if (scalar < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (scalar >> 12)));
        out.push_back(static_cast<char>(0x80 | ((scalar >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (scalar & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (scalar >> 18)));
        out.push_back(static_cast<char>(0x80 | ((scalar >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((scalar >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (scalar & 0x3F)));
    }
}

// --- Line breaks

bool isLineBreak(char32_t c) { return (c >= 0x0A && c <= 0x0D) || c == 0x85 || c == 0x2028 || c == 0x2029; }

std::vector<std::string> lines(std::string_view text) { return splitLines(text, true); }

std::vector<std::string> linesAtEachBreak(std::string_view text) { return splitLines(text, false); }

std::vector<LineSpan> lineSpans(std::string_view text) { return splitSpans(text, true); }

std::string_view withoutByteOrderMark(std::string_view text) {
    // Only one leading mark is removed; a second one stays as part of the text.
    return text.starts_with(byteOrderMark) ? text.substr(byteOrderMark.size()) : text;
}

// --- ASCII

std::string lowercasedAscii(std::string_view text) {
    std::string lowered(text);
    for (char& c : lowered) c = lowercasedAscii(c);
    return lowered;
}

namespace {

// Characters that would move or hide the rest of a line on a terminal.
bool isShownAsEscape(char32_t c) {
    return c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0x061C || c == 0x200E || c == 0x200F ||
           (c >= 0x2028 && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
}

void appendHex(std::string& out, std::string_view prefix, std::uint32_t value, int digits) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    out += prefix;
    // Writes exactly `digits` upper-case hex digits, most significant first: 0x1B with 2 digits
    // gives "1B".
    for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4) out += kDigits[(value >> shift) & 0xF];
}

}  // namespace

std::string quotedForMessage(std::string_view word, std::size_t limit) {
    std::string out = "'";
    std::size_t shown = 0;
    // `shown` counts scalars, an invalid subpart counting as one.
    for (std::size_t index = 0; index < word.size(); ++shown) {
        // The ellipsis is added only when characters remain after `limit` of them; a word of
        // exactly `limit` scalars is shown whole.
        if (shown == limit) {
            out += "\xE2\x80\xA6";  // …
            break;
        }
        const ScalarAt at = scalarAt(word, index);
        if (!at.valid) {
            // Each byte of an invalid subpart is shown on its own as \xHH.
            for (std::size_t byte = 0; byte < at.length; ++byte)
                appendHex(out, "\\x", static_cast<std::uint8_t>(word[index + byte]), 2);
        } else if (at.scalar == '\'' || at.scalar == '\\') {
            out += '\\';
            out += static_cast<char>(at.scalar);
        } else if (at.scalar == '\n') {
            out += "\\n";
        } else if (at.scalar == '\t') {
            out += "\\t";
        } else if (at.scalar == '\r') {
            out += "\\r";
        } else if (isShownAsEscape(at.scalar)) {
            if (at.scalar < 0x80)
                appendHex(out, "\\x", at.scalar, 2);
            else
                appendHex(out, "\\u", at.scalar, 4);
        } else {
            out += word.substr(index, at.length);
        }
        index += at.length;
    }
    out += '\'';
    return out;
}

}  // namespace corvane::Text
