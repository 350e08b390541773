#include "Clipboard/ClipboardTextKind.h"

#include <array>
#include <cstddef>
#include <string>

#include "Foundation/Text.h"

namespace corvane::ClipboardTextKinds {

namespace {

constexpr std::array<std::string_view, 5> kLinkSchemes = {"https://", "http://", "ftp://", "mailto:", "file://"};

constexpr std::array<std::string_view, 36> kCommandHeads = {
    "git",    "npm",     "npx",  "yarn", "pnpm", "brew", "swift", "cargo",  "docker", "kubectl",    "curl", "wget",
    "ssh",    "scp",     "sudo", "rm",   "cp",   "mv",   "ls",    "cd",     "cat",    "grep",       "sed",  "awk",
    "python", "python3", "pip",  "node", "go",   "ruby", "gem",   "bundle", "rails",  "xcodebuild", "pod",  "gh"};

// No command head is longer than this many bytes once lower-cased, and lower-casing shrinks a
// character to at most a third of its bytes (the Kelvin sign becomes "k").
constexpr std::size_t kLongestHeadSource = 3 * 10;

// Code by the flag test only up to this many characters.
constexpr std::size_t kFlagTextLimit = 199;

// U+037E GREEK QUESTION MARK, canonically equivalent to ";".
constexpr std::string_view kGreekQuestionMark = "\u037E";

// Whether the scalar at text[at, at + length) is a whole character by itself: nothing before
// it joins it (a prepended mark, CR before LF) and nothing after it extends it (combining
// marks, joiners). A combining accent after a space makes another character than a space.
// ASCII neighbours, the usual case, decide it without asking the text rules.
bool standsAlone(std::string_view text, std::size_t at, std::size_t length) {
    const std::size_t end = at + length;
    if (at > 0) {
        const char before = text[at - 1];
        if (Text::isAscii(before)) {
            if (before == '\r' && text[at] == '\n') return false;
        } else {
            // Only the scalar just before can join this one (no rule that looks further back
            // applies to punctuation, spaces or line feeds).
            const std::size_t start = Text::previousScalarStart(text, at);
            if (Text::graphemeCount(text.substr(start, end - start)) != 2) return false;
        }
    }
    if (end < text.size() && !Text::isAscii(text[end])) {
        if (Text::graphemePrefix(text.substr(at), 1).size() != length) return false;
    }
    return true;
}

// Whether the text begins with the characters of an ASCII prefix, character by character.
bool beginsWith(std::string_view text, std::string_view prefix) {
    if (!text.starts_with(prefix)) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        if (!standsAlone(text, i, 1)) return false;
    }
    return true;
}

bool isSeparatorAt(std::string_view text, std::size_t at) {
    return (text[at] == ' ' || text[at] == '\n') && standsAlone(text, at, 1);
}

// The offset of the first space or line feed character, or the text's size.
std::size_t firstSeparator(std::string_view text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (isSeparatorAt(text, i)) return i;
    }
    return text.size();
}

// The pieces between spaces and line feeds, empty pieces dropped.
template <class Visitor>
void forEachPiece(std::string_view text, Visitor visit) {
    std::size_t start = 0;
    for (std::size_t i = 0; i <= text.size(); ++i) {
        if (i < text.size() && !isSeparatorAt(text, i)) continue;
        if (i > start) visit(text.substr(start, i - start));
        start = i + 1;
    }
}

bool isLink(std::string_view text) {
    if (firstSeparator(text) != text.size()) return false;
    // Lower-casing maps each character on its own (only a final sigma looks at what follows,
    // and no scheme holds one), so the first characters decide.
    const std::string head = Text::lowercased(Text::graphemePrefix(text, 16));
    for (std::string_view scheme : kLinkSchemes) {
        if (beginsWith(head, scheme)) return true;
    }
    return false;
}

bool startsWithCommand(std::string_view text) {
    const std::string_view head = text.substr(0, firstSeparator(text));
    if (head.size() > kLongestHeadSource) return false;
    const std::string lowered = Text::lowercased(head);
    for (std::string_view command : kCommandHeads) {
        if (lowered == command) return true;
    }
    return false;
}

// A piece of one or more "-" followed by a letter.
bool isFlag(std::string_view piece) {
    const std::vector<std::string> characters = Text::graphemes(piece);
    std::size_t dashes = 0;
    while (dashes < characters.size() && characters[dashes] == "-") ++dashes;
    if (dashes == 0 || dashes == characters.size()) return false;
    return Text::isLetter(Text::scalars(characters[dashes]).front());
}

bool carriesFlag(std::string_view text) {
    if (Text::graphemeCount(text, kFlagTextLimit + 1) > kFlagTextLimit) return false;
    bool found = false;
    forEachPiece(text, [&found](std::string_view piece) { found = found || isFlag(piece); });
    return found;
}

bool isDenseWithSymbols(std::string_view text) {
    std::size_t symbols = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '{' || c == '}' || c == ';' || c == '|' || c == '=') {
            if (standsAlone(text, i, 1)) ++symbols;
        } else if (text.substr(i).starts_with(kGreekQuestionMark) && standsAlone(text, i, kGreekQuestionMark.size())) {
            ++symbols;
        }
    }
    if (symbols < 3) return false;
    // A character takes at least one byte, so a text of few enough bytes needs no counting;
    // otherwise counting stops once the text is known to be too long for its symbols.
    const std::size_t longest = 40 * symbols;
    if (text.size() <= longest) return true;
    return Text::graphemeCount(text, longest + 1) <= longest;
}

bool isCode(std::string_view text) {
    if (beginsWith(text, "$ ") || beginsWith(text, "/") || beginsWith(text, "~/") || beginsWith(text, "./")) {
        return true;
    }
    return startsWithCommand(text) || carriesFlag(text) || isDenseWithSymbols(text);
}

}  // namespace

ClipboardTextKind of(std::string_view text) {
    const std::string trimmed = Text::trimWhiteSpaceAndNewlines(text);
    if (trimmed.empty()) return ClipboardTextKind::prose;
    if (isLink(trimmed)) return ClipboardTextKind::link;
    if (isCode(trimmed)) return ClipboardTextKind::code;
    return ClipboardTextKind::prose;
}

}  // namespace corvane::ClipboardTextKinds
