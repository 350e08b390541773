/*
 * Implements the text rules on top of ICU: character classes, white-space trimming and word
 * splitting, grapheme cluster counting and cutting, case mapping and folding, normalization,
 * regular expressions and collation. Many functions first make the input valid UTF-8 with
 * sanitized, then either walk its scalars with scalarAt or hand it to ICU. ICU objects that are
 * costly to build or may not be shared between threads, the break iterator and the collator, are
 * kept one per thread. Every ICU status is turned into an exception by requireSuccess or
 * requireMatchCompleted.
 */
#include "Foundation/Text.h"

#include <unicode/brkiter.h>
#include <unicode/bytestream.h>
#include <unicode/coll.h>
#include <unicode/locid.h>
#include <unicode/normalizer2.h>
#include <unicode/regex.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utext.h>

#include <cstdint>
#include <limits>

namespace corvane::Text {

namespace {

// ICU measures strings and offsets in int32_t; a longer text is refused instead of being
// silently cut.
void requireIcuSize(std::string_view text) {
    // e.g. a text of 2^31 - 1 bytes passes and one a byte longer throws.
    if (text.size() > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max())) {
        throw std::length_error("text too long for the text rules (2 GiB or more)");
    }
}

void requireSuccess(UErrorCode status, const char* operation) {
    if (U_FAILURE(status)) {
        // u_errorName gives ICU's symbolic name for the status for the message.
        throw std::runtime_error(std::string(operation) + " failed: " + u_errorName(status));
    }
}

template <class Predicate>
std::string_view withoutLeading(std::string_view validText, Predicate shouldTrim) {
    std::size_t start = 0;
    // Advances scalar by scalar until the predicate fails; the text must already be valid UTF-8,
    // since the lengths from scalarAt drive the offset.
    while (start < validText.size()) {
        const ScalarAt s = scalarAt(validText, start);
        if (!shouldTrim(s.scalar)) break;
        start += s.length;
    }
    return validText.substr(start);
}

template <class Predicate>
std::string_view withoutTrailing(std::string_view validText, Predicate shouldTrim) {
    std::size_t end = validText.size();
    while (end > 0) {
        // Steps back to the start of the last scalar, so a multi-byte character is tested and
        // dropped whole.
        const std::size_t scalarStart = previousScalarStart(validText, end);
        if (!shouldTrim(scalarAt(validText, scalarStart).scalar)) break;
        end = scalarStart;
    }
    return validText.substr(0, end);
}

template <class Predicate>
std::string_view trimmedView(std::string_view validText, Predicate shouldTrim) {
    // Leading scalars are trimmed first, then trailing ones from what remains; a text that is all
    // trimmable is already empty after the first step.
    return withoutTrailing(withoutLeading(validText, shouldTrim), shouldTrim);
}

// Splits valid UTF-8 at runs of white space, dropping empty pieces.
template <class Visitor>
void forEachWord(std::string_view validText, Visitor visit) {
    std::size_t index = 0;
    // npos means the walk is between words; e.g. "  a  bc " visits "a" and then "bc".
    std::size_t wordStart = std::string_view::npos;
    while (index < validText.size()) {
        const ScalarAt s = scalarAt(validText, index);
        if (isWhiteSpace(s.scalar)) {
            if (wordStart != std::string_view::npos) {
                visit(validText.substr(wordStart, index - wordStart));
                wordStart = std::string_view::npos;
            }
        } else if (wordStart == std::string_view::npos) {
            wordStart = index;
        }
        index += s.length;
    }
    // A word that runs to the end of the text has no white space after it to close it.
    if (wordStart != std::string_view::npos) visit(validText.substr(wordStart));
}

icu::UnicodeString toUnicode(std::string_view text) {
    requireIcuSize(text);
    // fromUTF8 replaces ill-formed sequences with U+FFFD as it converts.
    return icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<std::int32_t>(text.size())));
}

std::string toUtf8(const icu::UnicodeString& text) {
    std::string out;
    text.toUTF8String(out);
    return out;
}

// One character break iterator per thread: creating one loads rule data, and an iterator
// may not be shared between threads.
icu::BreakIterator& clusterIterator() {
    thread_local std::unique_ptr<icu::BreakIterator> iterator = [] {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::BreakIterator> created(
            icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
        requireSuccess(status, "creating the grapheme cluster iterator");
        return created;
    }();
    return *iterator;
}

// Walks the clusters of a text in place (UTF-8, no conversion of the whole text), so that
// cutting a long text costs only as much as the part that is kept.
class ClusterWalk {
public:
    explicit ClusterWalk(std::string_view text) : iterator_(clusterIterator()) {
        requireIcuSize(text);
        UErrorCode status = U_ZERO_ERROR;
        // The UText reads the caller's bytes in place, so the text must outlive the walk; the
        // per-thread iterator is pointed at it each time a walk starts.
        utext_openUTF8(&text_, text.data(), static_cast<std::int64_t>(text.size()), &status);
        iterator_.setText(&text_, status);
        // The UText is closed here because the destructor does not run for a constructor that
        // throws.
        if (U_FAILURE(status)) {
            utext_close(&text_);
            requireSuccess(status, "walking grapheme clusters");
        }
    }
    ~ClusterWalk() { utext_close(&text_); }
    ClusterWalk(const ClusterWalk&) = delete;
    ClusterWalk& operator=(const ClusterWalk&) = delete;

    // The byte offset where the next cluster ends; nothing at the end of the text.
    std::optional<std::size_t> next() {
        const std::int32_t end = iterator_.next();
        if (end == icu::BreakIterator::DONE) return std::nullopt;
        // Offsets are byte offsets into the UTF-8 text, since the UText was opened over UTF-8.
        return static_cast<std::size_t>(end);
    }

private:
    icu::BreakIterator& iterator_;
    UText text_ = UTEXT_INITIALIZER;
};

// Byte offset of the end of the first `count` clusters (the text's size when it has fewer).
std::size_t prefixEnd(std::string_view text, std::size_t count) {
    // A zero count or empty text needs no walk; e.g. count 2 on "ab" gives 2, and count 5 on "ab"
    // also gives 2.
    if (count == 0 || text.empty()) return 0;
    ClusterWalk walk(text);
    std::size_t end = 0;
    for (std::size_t taken = 0; taken < count; ++taken) {
        const auto next = walk.next();
        if (!next) break;
        end = *next;
    }
    return end;
}

const icu::Normalizer2& normalizer(bool composed) {
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* instance =
        composed ? icu::Normalizer2::getNFCInstance(status) : icu::Normalizer2::getNFDInstance(status);
    requireSuccess(status, "loading Unicode normalization data");
    return *instance;
}

std::string normalized(std::string_view text, bool composed) {
    // Sanitized first, so ill-formed bytes are replaced before ICU sees them.
    std::string valid = sanitized(text);
    requireIcuSize(valid);
    const icu::Normalizer2& form = normalizer(composed);
    const icu::StringPiece piece(valid.data(), static_cast<std::int32_t>(valid.size()));
    UErrorCode status = U_ZERO_ERROR;
    // Text already in the form is returned as it is without building a copy; a failing check only
    // falls through to full normalization, which is why the status is reset.
    if (form.isNormalizedUTF8(piece, status) && U_SUCCESS(status)) return valid;
    status = U_ZERO_ERROR;
    std::string out;
    icu::StringByteSink<std::string> sink(&out, static_cast<std::int32_t>(valid.size()));
    form.normalizeUTF8(0, piece, sink, nullptr, status);
    requireSuccess(status, "normalizing text");
    return out;
}

// U_GET_GC_MASK gives a one-bit mask for the scalar's general category, so one test covers a union
// of categories such as letters or numbers.
bool hasGeneralCategory(char32_t c, std::uint32_t mask) { return (U_GET_GC_MASK(static_cast<UChar32>(c)) & mask) != 0; }

}  // namespace

// --- Character classes

bool isWhiteSpace(char32_t c) {
    // ASCII is answered without calling into ICU.
    if (c < 0x80) return isAsciiWhiteSpace(static_cast<char>(c));
    return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_WHITE_SPACE);
}

bool isHorizontalWhiteSpace(char32_t c) {
    // Outside ASCII only space separators (category Zs) count, so line and paragraph separators
    // are not horizontal.
    if (c < 0x80) return c == ' ' || c == '\t';
    return u_charType(static_cast<UChar32>(c)) == U_SPACE_SEPARATOR;
}

bool isLetter(char32_t c) { return hasGeneralCategory(c, U_GC_L_MASK); }
bool isNumber(char32_t c) { return hasGeneralCategory(c, U_GC_N_MASK); }
bool isLetterOrNumber(char32_t c) { return hasGeneralCategory(c, U_GC_L_MASK | U_GC_N_MASK); }
bool isPunctuation(char32_t c) { return hasGeneralCategory(c, U_GC_P_MASK); }
bool isNonspacingMark(char32_t c) { return hasGeneralCategory(c, U_GC_MN_MASK); }
bool isSeparator(char32_t c) { return hasGeneralCategory(c, U_GC_Z_MASK); }

bool isUppercase(char32_t c) { return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_UPPERCASE); }

bool isLowercase(char32_t c) { return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_LOWERCASE); }

// --- White space

std::string collapseWhiteSpace(std::string_view text) {
    const std::string valid = sanitized(text);
    std::string out;
    out.reserve(valid.size());
    // Joins the words with single spaces and drops leading and trailing white space; e.g. " a \n b
    // " gives "a b".
    forEachWord(std::string_view(valid), [&out](std::string_view word) {
        if (!out.empty()) out.push_back(' ');
        out.append(word);
    });
    return out;
}

std::string trimWhiteSpace(std::string_view text) {
    const std::string valid = sanitized(text);
    // The view points into valid, so it is copied into a string before valid goes away.
    return std::string(withoutSurroundingWhiteSpace(valid));
}

std::string_view withoutLeadingWhiteSpace(std::string_view validText) {
    return withoutLeading(validText, isWhiteSpace);
}

std::string_view withoutTrailingWhiteSpace(std::string_view validText) {
    return withoutTrailing(validText, isWhiteSpace);
}

std::string_view withoutSurroundingWhiteSpace(std::string_view validText) {
    return trimmedView(validText, isWhiteSpace);
}

std::string trimHorizontalWhiteSpace(std::string_view text) {
    const std::string valid = sanitized(text);
    return std::string(trimmedView(valid, isHorizontalWhiteSpace));
}

std::string trimSeparatorsAndLineBreaks(std::string_view text) {
    const std::string valid = sanitized(text);
    // Separators (the Z categories) and line breaks are trimmed; other scalars end the trim.
    const auto separatorOrBreak = [](char32_t c) { return isSeparator(c) || isLineBreak(c); };
    return std::string(trimmedView(valid, separatorOrBreak));
}

std::vector<std::string> words(std::string_view text) {
    const std::string valid = sanitized(text);
    std::vector<std::string> out;
    forEachWord(std::string_view(valid), [&out](std::string_view word) { out.emplace_back(word); });
    return out;
}

// --- Grapheme clusters

std::size_t graphemeCount(std::string_view text, std::optional<std::size_t> limit) {
    // A limit of 0 returns before any walk; with no limit every cluster is counted.
    if (text.empty() || limit == std::size_t{0}) return 0;
    ClusterWalk walk(text);
    std::size_t count = 0;
    while ((!limit || count < *limit) && walk.next()) ++count;
    return count;
}

std::vector<std::string> graphemes(std::string_view text) {
    std::vector<std::string> out;
    if (text.empty()) return out;
    ClusterWalk walk(text);
    std::size_t start = 0;
    while (const auto end = walk.next()) {
        // Each cluster is sanitized on its own, with offsets taken from the original bytes.
        out.push_back(sanitized(text.substr(start, *end - start)));
        start = *end;
    }
    return out;
}

std::string graphemePrefix(std::string_view text, std::size_t count) {
    return sanitized(text.substr(0, prefixEnd(text, count)));
}

std::string truncated(std::string_view text, std::size_t limit) {
    const std::size_t end = prefixEnd(text, limit);
    // Returned whole with no ellipsis when the first limit clusters reach the end; e.g. limit 3 on
    // "abcd" gives "abc" plus kEllipsis, and limit 4 gives "abcd".
    if (end == text.size()) return sanitized(text);
    std::string out = sanitized(text.substr(0, end));
    out.append(kEllipsis);
    return out;
}

// Like truncated, but when cutting only limit - 1 clusters are kept before the ellipsis: limit 3
// on "abcd" gives "ab" plus kEllipsis, while "abc" is returned whole. A limit of 0 gives an empty
// text.
std::string truncatedWithin(std::string_view text, std::size_t limit) {
    if (limit == 0) return {};
    std::size_t keptEnd = 0;  // end of the first limit - 1 clusters
    std::size_t end = 0;
    {
        ClusterWalk walk(text);
        for (std::size_t taken = 0; taken < limit; ++taken) {
            const auto next = walk.next();
            if (!next) break;
            if (taken + 1 < limit) keptEnd = *next;
            end = *next;
        }
    }
    if (end == text.size()) return sanitized(text);
    std::string out = sanitized(text.substr(0, keptEnd));
    out.append(kEllipsis);
    return out;
}

// --- Case and folding

std::string uppercased(std::string_view text) {
    icu::UnicodeString unicode = toUnicode(text);
    // The root locale gives case mapping that does not depend on any language.
    unicode.toUpper(icu::Locale::getRoot());
    return toUtf8(unicode);
}

std::string lowercased(std::string_view text) {
    icu::UnicodeString unicode = toUnicode(text);
    unicode.toLower(icu::Locale::getRoot());
    return toUtf8(unicode);
}

std::string uppercasingFirst(std::string_view text) {
    // Only the first cluster is uppercased, so a base letter and its marks change together, and
    // the rest is only sanitized.
    const std::size_t firstEnd = prefixEnd(text, 1);
    return uppercased(text.substr(0, firstEnd)) + sanitized(text.substr(firstEnd));
}

namespace {

// Case fold with ICU's `options`, NFD, nonspacing marks dropped, NFC.
std::string foldedWithOptions(std::string_view text, std::uint32_t options) {
    icu::UnicodeString unicode = toUnicode(text);
    unicode.foldCase(options);
    UErrorCode status = U_ZERO_ERROR;
    const icu::UnicodeString decomposed = normalizer(false).normalize(unicode, status);
    requireSuccess(status, "normalizing text");
    icu::UnicodeString unmarked;
    // Walks by code point over UTF-16, where U16_LENGTH steps over both halves of a surrogate
    // pair; e.g. "É" folds to "é", decomposes to e plus U+0301, loses the mark and composes back
    // to "e".
    for (std::int32_t index = 0; index < decomposed.length();) {
        const UChar32 c = decomposed.char32At(index);
        if (!isNonspacingMark(static_cast<char32_t>(c))) unmarked.append(c);
        index += U16_LENGTH(c);
    }
    // status still holds success here, since requireSuccess threw otherwise.
    const icu::UnicodeString composed = normalizer(true).normalize(unmarked, status);
    requireSuccess(status, "normalizing text");
    return toUtf8(composed);
}

}  // namespace

std::string folded(std::string_view text) { return foldedWithOptions(text, U_FOLD_CASE_DEFAULT); }

// --- Canonical equivalence

std::string nfc(std::string_view text) { return normalized(text, true); }

std::string nfd(std::string_view text) { return normalized(text, false); }

// Equal bytes skip both normalizations.
bool canonicallyEqual(std::string_view a, std::string_view b) { return a == b || nfc(a) == nfc(b); }

bool canonicallyLess(std::string_view a, std::string_view b) {
    // Byte order of UTF-8 is scalar order (std::string compares bytes as unsigned).
    return nfc(a) < nfc(b);
}

// --- Regular expressions

struct Regex::Impl {
    std::unique_ptr<icu::RegexPattern> pattern;
    // 0 leaves the matcher without a time limit.
    std::int32_t timeLimit = 0;

    // A matcher per call: a compiled pattern may be shared between threads, a matcher may not.
    std::unique_ptr<icu::RegexMatcher> matcher(const icu::UnicodeString& input) const {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::RegexMatcher> created(pattern->matcher(input, status));
        // The limit is set only if creating the matcher succeeded; a failure of either step is
        // reported once by requireSuccess.
        if (U_SUCCESS(status) && timeLimit > 0) created->setTimeLimit(timeLimit, status);
        requireSuccess(status, "creating a regular expression matcher");
        return created;
    }
};

namespace {

void requireMatchCompleted(UErrorCode status) {
    if (U_FAILURE(status)) {
        throw RegexError(std::string("regular expression match could not complete: ") + u_errorName(status));
    }
}

}  // namespace

Regex::Regex(std::string_view pattern) : Regex(pattern, Options{}) {}

Regex::Regex(std::string_view pattern, Options options) : impl_(std::make_unique<Impl>()) {
    std::uint32_t flags = 0;
    if (options.caseInsensitive) flags |= UREGEX_CASE_INSENSITIVE;
    if (options.multiline) flags |= UREGEX_MULTILINE;
    // A negative limit is refused before anything is compiled.
    if (options.timeLimit < 0) {
        throw std::invalid_argument("a regular expression time limit cannot be negative");
    }
    impl_->timeLimit = options.timeLimit;
    UParseError where{};
    UErrorCode status = U_ZERO_ERROR;
    // On failure, where.offset gives the position of the error in the pattern for the message.
    impl_->pattern.reset(icu::RegexPattern::compile(toUnicode(pattern), flags, where, status));
    if (U_FAILURE(status) || !impl_->pattern) {
        throw std::invalid_argument("invalid regular expression \"" + sanitized(pattern) +
                                    "\": " + u_errorName(status) + " at offset " + std::to_string(where.offset));
    }
}

Regex::~Regex() = default;
Regex::Regex(Regex&&) noexcept = default;
Regex& Regex::operator=(Regex&&) noexcept = default;

bool Regex::search(std::string_view text) const {
    const icu::UnicodeString input = toUnicode(text);
    const auto matcher = impl_->matcher(input);
    UErrorCode status = U_ZERO_ERROR;
    const bool found = matcher->find(status);
    requireMatchCompleted(status);
    return found;
}

// matches needs the whole input to match, while find in search takes the first match anywhere.
bool Regex::matchesWhole(std::string_view text) const {
    const icu::UnicodeString input = toUnicode(text);
    const auto matcher = impl_->matcher(input);
    UErrorCode status = U_ZERO_ERROR;
    const bool matched = matcher->matches(status);
    requireMatchCompleted(status);
    return matched;
}

std::string Regex::replaceAll(std::string_view text, std::string_view replacement) const {
    const icu::UnicodeString input = toUnicode(text);
    const auto matcher = impl_->matcher(input);
    UErrorCode status = U_ZERO_ERROR;
    const icu::UnicodeString result = matcher->replaceAll(toUnicode(replacement), status);
    // These statuses come from the replacement text rather than from the match, so they are thrown
    // as a bad argument rather than as RegexError.
    if (status == U_INDEX_OUTOFBOUNDS_ERROR || status == U_REGEX_INVALID_CAPTURE_GROUP_NAME ||
        status == U_REGEX_BAD_ESCAPE_SEQUENCE) {
        throw std::invalid_argument("invalid replacement \"" + sanitized(replacement) + "\": " + u_errorName(status));
    }
    requireMatchCompleted(status);
    return toUtf8(result);
}

std::optional<std::vector<std::string>> Regex::firstMatch(std::string_view text) const {
    const icu::UnicodeString input = toUnicode(text);
    const auto matcher = impl_->matcher(input);
    UErrorCode status = U_ZERO_ERROR;
    const bool found = matcher->find(status);
    requireMatchCompleted(status);
    if (!found) return std::nullopt;
    std::vector<std::string> groups;
    // Group 0 is the whole match, followed by each capture group in order, so the vector has
    // groupCount() + 1 entries.
    for (std::int32_t group = 0; group <= matcher->groupCount(); ++group) {
        const icu::UnicodeString captured = matcher->group(group, status);
        requireMatchCompleted(status);
        groups.push_back(toUtf8(captured));
    }
    return groups;
}

std::vector<std::string> Regex::allMatches(std::string_view text) const {
    const icu::UnicodeString input = toUnicode(text);
    const auto matcher = impl_->matcher(input);
    std::vector<std::string> matches;
    UErrorCode status = U_ZERO_ERROR;
    // Each find continues after the previous match; a failure inside find ends the loop and is
    // caught by the check after it.
    while (matcher->find(status)) {
        requireMatchCompleted(status);
        matches.push_back(toUtf8(matcher->group(status)));
        requireMatchCompleted(status);
    }
    requireMatchCompleted(status);
    return matches;
}

// --- Blanks and newlines, more categories, collation

bool isBlankOrNewline(char32_t c) { return isHorizontalWhiteSpace(c) || (c >= 0x0A && c <= 0x0D) || c == 0x85; }

std::string trimBlanksAndNewlines(std::string_view text) {
    const std::string valid = sanitized(text);
    return std::string(trimmedView(valid, isBlankOrNewline));
}

std::string collapseBlanksAndNewlines(std::string_view text) {
    const std::string valid = sanitized(text);
    const std::string_view view = valid;
    std::string out;
    out.reserve(view.size());
    std::size_t index = 0;
    bool pendingSpace = false;
    while (index < view.size()) {
        const ScalarAt s = scalarAt(view, index);
        if (isBlankOrNewline(s.scalar)) {
            // A run of blanks and newlines only marks a pending space, written before the next
            // kept scalar, so leading blanks (out still empty) and trailing ones add nothing; e.g.
            // " a\t\n b " gives "a b".
            pendingSpace = !out.empty();
        } else {
            if (pendingSpace) out.push_back(' ');
            pendingSpace = false;
            out.append(view.substr(index, s.length));
        }
        index += s.length;
    }
    return out;
}

bool isMathSymbol(char32_t c) { return hasGeneralCategory(c, U_GC_SM_MASK); }
bool isMark(char32_t c) { return hasGeneralCategory(c, U_GC_M_MASK); }

namespace {

// One collator per thread, for the locale last asked for: a collator may not be shared between
// threads, creating one loads data, and a caller sorting a list asks for one locale many times.
icu::Collator& secondaryCollator(std::string_view localeIdentifier) {
    struct Cached {
        std::string localeIdentifier;
        std::unique_ptr<icu::Collator> collator;
    };
    thread_local Cached cached;
    // Rebuilt only when the locale asked for changes, so alternating between two locales creates a
    // collator on every switch.
    if (!cached.collator || cached.localeIdentifier != localeIdentifier) {
        const std::string identifier(localeIdentifier);
        // An empty identifier means the process's default locale.
        icu::Locale locale = identifier.empty() ? icu::Locale::getDefault() : icu::Locale(identifier.c_str());
        // A process in the C locale names no language; ICU calls it en_US_POSIX, whose
        // collation orders by code point and so tells cases apart.
        if (identifier.empty() && std::string_view(locale.getVariant()) == "POSIX") {
            locale = icu::Locale::getRoot();
        }
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::Collator> created(icu::Collator::createInstance(locale, status));
        if (U_FAILURE(status)) {  // an identifier ICU cannot read: the root collation
            status = U_ZERO_ERROR;
            created.reset(icu::Collator::createInstance(icu::Locale::getRoot(), status));
        }
        requireSuccess(status, "creating a collator");
        // Secondary strength tells base letters and accents apart but not case, so "a" and "A"
        // compare equal while "a" and "á" do not.
        created->setStrength(icu::Collator::SECONDARY);
        cached = Cached{identifier, std::move(created)};
    }
    return *cached.collator;
}

}  // namespace

std::weak_ordering compareIgnoringCase(std::string_view a, std::string_view b, std::string_view localeIdentifier) {
    const std::string validA = sanitized(a);
    const std::string validB = sanitized(b);
    requireIcuSize(validA);
    requireIcuSize(validB);
    UErrorCode status = U_ZERO_ERROR;
    const UCollationResult result =
        secondaryCollator(localeIdentifier)
            .compareUTF8(icu::StringPiece(validA.data(), static_cast<std::int32_t>(validA.size())),
                         icu::StringPiece(validB.data(), static_cast<std::int32_t>(validB.size())), status);
    requireSuccess(status, "comparing texts");
    // A result of equal at secondary strength maps to equivalent, because texts that differ only
    // in case compare as equal.
    if (result == UCOL_LESS) return std::weak_ordering::less;
    if (result == UCOL_GREATER) return std::weak_ordering::greater;
    return std::weak_ordering::equivalent;
}

// --- Folding for search

namespace {

bool foldsTurkic(std::string_view locale) {
    const std::string language = localeSubtags(locale).language;
    // Turkish and Azerbaijani fold dotted and dotless i differently from other languages.
    return language == "tr" || language == "az";
}

}  // namespace

std::string currentLocale() { return icu::Locale::getDefault().getName(); }

LocaleSubtags localeSubtags(std::string_view identifier) {
    // The constructor parses without canonicalising; only a null pointer would mean the default
    // locale, and c_str() never is one.
    const std::string text(identifier);
    const icu::Locale locale(text.c_str());
    // A bogus locale gives empty subtags.
    if (locale.isBogus()) return {};
    return {locale.getLanguage(), locale.getCountry()};
}

std::string searchFolded(std::string_view text, std::string_view locale) {
    // The text is not sanitized here; ill-formed bytes reach foldedWithOptions, whose toUnicode
    // replaces them.
    requireIcuSize(text);
    const bool turkic = foldsTurkic(locale);
    // U_FOLD_CASE_EXCLUDE_SPECIAL_I selects ICU's Turkic mappings for dotted and dotless i.
    const std::uint32_t options = turkic ? U_FOLD_CASE_EXCLUDE_SPECIAL_I : U_FOLD_CASE_DEFAULT;
    // Searches fold every item's text on every keystroke, and most of it is ASCII, which folds
    // byte by byte. The rest goes through ICU in pieces cut before an ASCII character that is
    // not followed by other text: an ASCII character never takes part in a composition as its
    // second character, is never reordered and folds without context, so the pieces fold
    // exactly as the whole text would. The ASCII character just before other text goes with
    // it, since the marks that follow may belong to it.
    std::string out;
    out.reserve(text.size());
    std::size_t index = 0;
    while (index < text.size()) {
        std::size_t runEnd = index;
        while (runEnd < text.size() && isAscii(text[runEnd])) ++runEnd;
        // plainEnd holds back the run's last ASCII byte when non-ASCII text follows, so that byte
        // goes to ICU with it; e.g. "abcé" folds "ab" here and "cé" through ICU.
        const std::size_t plainEnd = runEnd < text.size() && runEnd > index ? runEnd - 1 : runEnd;
        for (std::size_t i = index; i < plainEnd; ++i) {
            const char c = text[i];
            if (c == 'I' && turkic) {
                out += "\u0131";
            } else {
                out += lowercasedAscii(c);
            }
        }
        // The rest of the text was all ASCII and is already folded.
        if (plainEnd == text.size()) break;
        std::size_t otherEnd = runEnd;
        while (otherEnd < text.size() && !isAscii(text[otherEnd])) ++otherEnd;
        out += foldedWithOptions(text.substr(plainEnd, otherEnd - plainEnd), options);
        index = otherEnd;
    }
    return out;
}

}  // namespace corvane::Text
