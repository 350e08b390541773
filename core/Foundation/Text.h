// Every character rule of the system, over ICU: white-space classes, grapheme clusters,
// canonical equivalence and ordering, root-locale casing, folding, general categories and
// regular expressions. Text is UTF-8 std::string; invalid UTF-8 from outside is replaced
// with U+FFFD where it enters a rule (`sanitized`). Texts of 2 GiB or more are refused with
// std::length_error by the rules that go through ICU. The rules that need no Unicode tables
// (UTF-8, line breaks, ASCII) are declared in TextUtf8.h, included here.
//
// Thread-safe: every rule may be called from any thread (each thread keeps its own ICU break
// iterators and collators), and one compiled Regex may be used from several threads at once.
#pragma once

#include <compare>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "Foundation/TextUtf8.h"

namespace corvane::Text {

inline constexpr std::string_view kEllipsis = "…";

// --- Character classes
bool isWhiteSpace(char32_t c);            // Unicode White_Space
bool isHorizontalWhiteSpace(char32_t c);  // tab and general category Zs
bool isLetter(char32_t c);                // general category L*
bool isNumber(char32_t c);                // general category N*
bool isLetterOrNumber(char32_t c);
bool isPunctuation(char32_t c);     // general category P*
bool isNonspacingMark(char32_t c);  // general category Mn
bool isSeparator(char32_t c);       // general category Z* (Zs, Zl, Zp); the tab is not one
bool isUppercase(char32_t c);       // Unicode Uppercase property
bool isLowercase(char32_t c);       // Unicode Lowercase property

// --- White space
// Runs of white space become one space; leading and trailing white space is dropped.
std::string collapseWhiteSpace(std::string_view text);
// Leading and trailing White_Space removed.
std::string trimWhiteSpace(std::string_view text);
// Views into valid UTF-8 (as `sanitized` gives it) with White_Space left off its start, its end
// or both, for a caller that trims many pieces of one text without copying each.
std::string_view withoutLeadingWhiteSpace(std::string_view validText);
std::string_view withoutTrailingWhiteSpace(std::string_view validText);
std::string_view withoutSurroundingWhiteSpace(std::string_view validText);
// Leading and trailing horizontal white space (tab, Zs) removed.
std::string trimHorizontalWhiteSpace(std::string_view text);
// Leading and trailing White_Space and line breaks removed (same as trimWhiteSpace; kept for
// readability where a rule names "white space and newlines").
inline std::string trimWhiteSpaceAndNewlines(std::string_view text) { return trimWhiteSpace(text); }
// Leading and trailing separators (category Z) and U+000A-U+000D, U+0085 removed; a tab stays.
std::string trimSeparatorsAndLineBreaks(std::string_view text);
// The words of the text, split at runs of White_Space (no empty words).
std::vector<std::string> words(std::string_view text);

// --- Grapheme clusters (extended)
// The number of clusters, counting stops at `limit` when one is given (so the answer is
// min(count, limit) and the walk never goes past limit+1 clusters).
std::size_t graphemeCount(std::string_view text, std::optional<std::size_t> limit = std::nullopt);
// The clusters of the text, in order.
std::vector<std::string> graphemes(std::string_view text);
// The first `count` clusters of the text (all of it when shorter).
std::string graphemePrefix(std::string_view text, std::size_t count);
// The text unchanged when it has at most `limit` clusters; otherwise its first `limit`
// clusters followed by "…".
std::string truncated(std::string_view text, std::size_t limit);
// The text unchanged when it has at most `limit` clusters; otherwise its first `limit - 1`
// clusters followed by "…", so the result is `limit` clusters long (the empty text for a limit
// of 0).
std::string truncatedWithin(std::string_view text, std::size_t limit);

// --- Case (root locale) and folding
std::string uppercased(std::string_view text);
std::string lowercased(std::string_view text);
// The first grapheme cluster upper-cased, the rest unchanged.
std::string uppercasingFirst(std::string_view text);
// Case fold, NFD, drop nonspacing marks, NFC: "Ünïcödé" and "unicode" fold alike.
std::string folded(std::string_view text);

// --- Canonical equivalence
std::string nfc(std::string_view text);
std::string nfd(std::string_view text);
bool canonicallyEqual(std::string_view a, std::string_view b);
// Ascending order by the Unicode scalars of the NFC forms (byte order for ASCII).
bool canonicallyLess(std::string_view a, std::string_view b);

// --- Regular expressions (ICU syntax), compiled once and usable from any thread.
// A match that cannot be completed (the engine's backtracking memory or the match's time limit
// runs out on a hostile text) throws RegexError rather than passing for "no match".
class RegexError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class Regex {
public:
    struct Options {
        bool caseInsensitive = false;
        bool multiline = false;  // ^ and $ at line breaks
        // Bound on the work of one match, in the engine's units of counted steps (deterministic;
        // a unit is well under a millisecond); 0 means none. Exceeding it throws RegexError.
        // Searches that restart at every candidate position can take quadratic time on long
        // hostile texts; this keeps them bounded.
        std::int32_t timeLimit = 0;
    };
    // Throws std::invalid_argument when the pattern does not compile. A moved-from Regex may
    // only be assigned to or destroyed.
    explicit Regex(std::string_view pattern);
    Regex(std::string_view pattern, Options options);
    ~Regex();
    Regex(Regex&&) noexcept;
    Regex& operator=(Regex&&) noexcept;

    // True when the pattern matches somewhere in the text.
    bool search(std::string_view text) const;
    // True when the pattern matches the whole text.
    bool matchesWhole(std::string_view text) const;
    // Every match replaced by `replacement` (ICU replacement syntax: $1 for groups). Throws
    // std::invalid_argument when the replacement names a group the pattern lacks.
    std::string replaceAll(std::string_view text, std::string_view replacement) const;
    // The first match and its capture groups (group 0 is the whole match; a group that took no
    // part is the empty text); nothing when no match.
    std::optional<std::vector<std::string>> firstMatch(std::string_view text) const;
    // Every match (group 0), left to right, each search starting where the previous match ended
    // (one character further after an empty match).
    std::vector<std::string> allMatches(std::string_view text) const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// --- Blanks and newlines, more categories, collation
// The parts in order with `separator` between each two, and `lastSeparator` between the last two:
// joined({"a", "b", "c"}, ", ", " and ") is "a, b and c".
template <class Parts>
std::string joined(const Parts& parts, std::string_view separator, std::string_view lastSeparator) {
    std::string text;
    std::size_t left = std::size(parts);
    for (const auto& part : parts) {
        text += std::string_view(part);
        --left;
        if (left > 1) text += separator;
        if (left == 1) text += lastSeparator;
    }
    return text;
}
inline std::string joined(const std::vector<std::string>& parts, std::string_view separator) {
    return joined(parts, separator, separator);
}

// The narrower white-space set of the dictation rules: tab, category Zs, U+000A-U+000D and U+0085
// (unlike White_Space, U+2028 and U+2029 are not in it).
bool isBlankOrNewline(char32_t c);
// Leading and trailing blanks and newlines (`isBlankOrNewline`) removed.
std::string trimBlanksAndNewlines(std::string_view text);
// The text split at every blank or newline, empty runs dropped, the rest joined by one space.
std::string collapseBlanksAndNewlines(std::string_view text);
bool isMathSymbol(char32_t c);  // general category Sm
bool isMark(char32_t c);        // general category M* (Mn, Mc, Me)

// Orders two texts by the collation rules of a locale at secondary strength: letter case is
// ignored, accents and other letters are not. `localeIdentifier` is an ICU locale identifier;
// the empty text means the process's locale.
std::weak_ordering compareIgnoringCase(std::string_view a, std::string_view b, std::string_view localeIdentifier = {});

// --- Locales, and folding for search under a locale
// The user's current locale as ICU names it ("tr_TR", "en_US"): ICU's default, which it takes
// from the process's environment (LC_ALL, LC_MESSAGES, LANG) on first use.
std::string currentLocale();
// The language and region subtags of a locale identifier as ICU's locale parser reads it, as
// written and not canonicalised: "_" and "-" both separate, a script subtag is skipped ("zh_Hant_TW"
// has the region "TW"), legacy codes such as "iw" stay. Each is empty when the identifier has
// none, and both are for an identifier ICU cannot read.
struct LocaleSubtags {
    std::string language;
    std::string region;

    bool operator==(const LocaleSubtags&) const = default;
};
LocaleSubtags localeSubtags(std::string_view identifier);
// Case and diacritic folding for searching as the locale reads letters: like `folded` (full
// case folding, so "ß" folds as "ss"; NFD; nonspacing marks dropped; NFC), except that under
// a Turkish or Azerbaijani locale "I" folds to the dotless "ı" and "İ" to "i". Everywhere
// else "I" and "İ" both fold to "i" and "ı" stays itself.
std::string searchFolded(std::string_view text, std::string_view locale);
inline std::string searchFolded(std::string_view text) { return searchFolded(text, currentLocale()); }

}  // namespace corvane::Text
