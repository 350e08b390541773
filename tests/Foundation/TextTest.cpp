/*
 * Tests the Unicode text helpers in corvane::Text through their public functions: character-class
 * predicates, white-space trimming and collapsing, grapheme-cluster counting and truncation, case
 * mapping and folding, canonical normalization and ordering, a regular-expression wrapper, locale
 * collation and locale-aware search folding. Most tests are table-driven: an array of cases is
 * walked in a loop, and SCOPED_TRACE names the row so a failure reports which case broke. The
 * emoji constants at the top are single clusters built from several scalars, used wherever a test
 * must show that a cluster is never split. The invalid-UTF-8 tests check that each function reads
 * ill-formed bytes as U+FFFD instead of failing.
 */
#include <gtest/gtest.h>

#include <compare>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "Foundation/Text.h"

namespace corvane::Text {
namespace {

// Emoji that are one cluster made of several scalars.
const std::string kFamily = "\U0001F468\u200D\U0001F469\u200D\U0001F467\u200D\U0001F466";
// An emoji followed by a skin-tone modifier: two scalars that form one cluster.
const std::string kThumbsUpMedium = "\U0001F44D\U0001F3FD";
// Each flag is a pair of regional-indicator scalars; adjacent flags pair up two scalars at a time,
// which the count and truncation tests rely on.
const std::string kFrance = "\U0001F1EB\U0001F1F7";
const std::string kGermany = "\U0001F1E9\U0001F1EA";
const std::string kItaly = "\U0001F1EE\U0001F1F9";
// UTF-8 bytes of the replacement character that the helpers emit for ill-formed input.
const std::string kFFFD = "\uFFFD";

// --- Character classes

struct ClassCase {
    char32_t c;
    const char* name;
    // Expected results of the eight predicates, in the column order of the table header below.
    bool whiteSpace, horizontal, lineBreak, separator, letter, number, punctuation, mark;
};

// Each row fixes one code point's result for every predicate; isLetterOrNumber has no column
// because it is checked as the OR of the letter and number columns.
TEST(TextClasses, PredicatesFollowUnicodeProperties) {
    // Zero width space, byte order mark and the Mongolian vowel separator fall in no white-space
    // class; "$" is a symbol, so it is not punctuation; the emoji falls in no class at all.
    const ClassCase cases[] = {
        // c        name                       ws     horiz  break  sep    letter number punct  Mn
        {U' ', "space", true, true, false, true, false, false, false, false},
        {U'\t', "tab", true, true, false, false, false, false, false, false},
        {U'\n', "line feed", true, false, true, false, false, false, false, false},
        {U'\v', "vertical tab", true, false, true, false, false, false, false, false},
        {U'\f', "form feed", true, false, true, false, false, false, false, false},
        {U'\r', "carriage return", true, false, true, false, false, false, false, false},
        {0x85, "next line", true, false, true, false, false, false, false, false},
        {0xA0, "no-break space", true, true, false, true, false, false, false, false},
        {0x2009, "thin space", true, true, false, true, false, false, false, false},
        {0x3000, "ideographic space", true, true, false, true, false, false, false, false},
        {0x2028, "line separator", true, false, true, true, false, false, false, false},
        {0x2029, "paragraph separator", true, false, true, true, false, false, false, false},
        {0x200B, "zero width space", false, false, false, false, false, false, false, false},
        {0xFEFF, "byte order mark", false, false, false, false, false, false, false, false},
        {0x180E, "mongolian vowel sep.", false, false, false, false, false, false, false, false},
        {U'a', "a", false, false, false, false, true, false, false, false},
        {0xE9, "e acute", false, false, false, false, true, false, false, false},
        {0x4E2D, "CJK ideograph", false, false, false, false, true, false, false, false},
        {0x0301, "combining acute", false, false, false, false, false, false, false, true},
        {U'7', "digit", false, false, false, false, false, true, false, false},
        {0xB2, "superscript two", false, false, false, false, false, true, false, false},
        {0x0663, "arabic-indic three", false, false, false, false, false, true, false, false},
        {U'.', "full stop", false, false, false, false, false, false, true, false},
        {U'-', "hyphen-minus", false, false, false, false, false, false, true, false},
        {0x2014, "em dash", false, false, false, false, false, false, true, false},
        {U'$', "dollar (a symbol)", false, false, false, false, false, false, false, false},
        {0x1F600, "emoji", false, false, false, false, false, false, false, false},
    };
    for (const ClassCase& c : cases) {
        // Attaches the row's name to any expectation that fails in this iteration.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(isWhiteSpace(c.c), c.whiteSpace);
        EXPECT_EQ(isHorizontalWhiteSpace(c.c), c.horizontal);
        EXPECT_EQ(isLineBreak(c.c), c.lineBreak);
        EXPECT_EQ(isSeparator(c.c), c.separator);
        EXPECT_EQ(isLetter(c.c), c.letter);
        EXPECT_EQ(isNumber(c.c), c.number);
        EXPECT_EQ(isLetterOrNumber(c.c), c.letter || c.number);
        EXPECT_EQ(isPunctuation(c.c), c.punctuation);
        EXPECT_EQ(isNonspacingMark(c.c), c.mark);
    }
}

TEST(TextClasses, CaseProperties) {
    EXPECT_TRUE(isUppercase(U'A'));
    EXPECT_TRUE(isUppercase(0xC9));  // É
    EXPECT_FALSE(isUppercase(U'a'));
    EXPECT_FALSE(isUppercase(U'1'));
    EXPECT_TRUE(isLowercase(U'a'));
    EXPECT_TRUE(isLowercase(0xDF));  // ß
    EXPECT_FALSE(isLowercase(U'A'));
    // A CJK ideograph has no case, so both case predicates return false for it.
    EXPECT_FALSE(isUppercase(0x4E2D));
    EXPECT_FALSE(isLowercase(0x4E2D));
}

// --- White space

TEST(TextJoined, SeparatorsGoBetweenThePartsAndTheLastOneBeforeTheLastPart) {
    using Parts = std::vector<std::string>;
    // No parts give an empty string, and a single part gets no separator.
    EXPECT_EQ(Text::joined(Parts{}, ", ", " and "), "");
    EXPECT_EQ(Text::joined(Parts{"Codex"}, ", ", " and "), "Codex");
    // With two parts only the last separator is used.
    EXPECT_EQ(Text::joined(Parts{"Claude Code", "Codex"}, ", ", " and "), "Claude Code and Codex");
    // With four parts ", " goes between the first three and " and " before the last; empty parts
    // are kept, which leaves ", , " in the output.
    EXPECT_EQ(Text::joined(Parts{"1", "", "3", "4"}, ", ", " and "), "1, , 3 and 4");
    // With no last separator given, the single separator also goes before the last part; the empty
    // first part leaves just that separator.
    EXPECT_EQ(Text::joined(Parts{"", "b"}, " "), " b");
    constexpr std::string_view names[] = {"install", "status"};
    // An array of string_view works as well as a vector of strings.
    EXPECT_EQ(Text::joined(names, ", ", ", "), "install, status");
}

// Any run of white space, including no-break space, line and paragraph separators and next line,
// becomes one space, and the ends are trimmed; text made only of white space becomes empty.
TEST(TextWhiteSpace, Collapse) {
    const struct {
        std::string in, out;
    } cases[] = {
        {"  a \t\n b  ", "a b"},
        {"", ""},
        {" \n\t\r\n ", ""},
        {"a\u00A0\u00A0b", "a b"},
        {"a\u2028\u2029b\u0085c", "a b c"},
        {"git   diff\t*", "git diff *"},
        {"a\u200Bb", "a\u200Bb"},  // zero width space is not white space
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(collapseWhiteSpace(c.in), c.out);
    }
}

TEST(TextWhiteSpace, TrimsKeepTheirOwnClass) {
    // Only the ends are trimmed: the two spaces inside "x  y" stay.
    EXPECT_EQ(trimWhiteSpace("\u00A0 x  y\n\u2029"), "x  y");
    EXPECT_EQ(trimWhiteSpace(" \t\n"), "");
    EXPECT_EQ(trimWhiteSpaceAndNewlines("\r\n\tword\r\n"), "word");
    // A line break is not horizontal: trimming stops at it.
    EXPECT_EQ(trimHorizontalWhiteSpace("\t x \n"), "x \n");
    EXPECT_EQ(trimHorizontalWhiteSpace("\u3000Bash(git status)\u00A0 "), "Bash(git status)");
    // Separators and line breaks, but a tab is neither.
    EXPECT_EQ(trimSeparatorsAndLineBreaks("\u2029 \t x\u00A0\u0085\r\n "), "\t x");
    // Vertical tab and form feed count as line breaks, and U+2028 counts as a separator, so all
    // three are trimmed.
    EXPECT_EQ(trimSeparatorsAndLineBreaks("\v\fDone.\u2028"), "Done.");
}

// The without* functions return string_views into the input; each row gives the expected leading,
// trailing and two-sided results.
TEST(TextWhiteSpace, TrimmedViewsPointIntoTheText) {
    const struct {
        std::string in, leading, trailing, surrounding;
    } cases[] = {
        {" \t a b \n", "a b \n", " \t a b", "a b"},
        {"\u3000\u00A0x\u2028\u2029", "x\u2028\u2029", "\u3000\u00A0x", "x"},
        {"\u200Bx\u200B", "\u200Bx\u200B", "\u200Bx\u200B", "\u200Bx\u200B"},  // zero width space stays
        {" \r\n\u0085 ", "", "", ""},
        {"", "", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in);
        const std::string_view text = c.in;
        EXPECT_EQ(withoutLeadingWhiteSpace(text), c.leading);
        EXPECT_EQ(withoutTrailingWhiteSpace(text), c.trailing);
        EXPECT_EQ(withoutSurroundingWhiteSpace(text), c.surrounding);
        // trimWhiteSpace must agree with withoutSurroundingWhiteSpace on every row.
        EXPECT_EQ(trimWhiteSpace(text), c.surrounding);
        // Views of the text itself, not copies.
        EXPECT_EQ(withoutLeadingWhiteSpace(text).data(), text.data() + (text.size() - c.leading.size()));
        // The trailing-trimmed view keeps the text's own start.
        EXPECT_EQ(withoutTrailingWhiteSpace(text).data(), text.data());
    }
}

TEST(TextWhiteSpace, Words) {
    EXPECT_EQ(words("  git   status\t--short\n"), (std::vector<std::string>{"git", "status", "--short"}));
    EXPECT_EQ(words("a\u200Bb\u00A0c"), (std::vector<std::string>{"a\u200Bb", "c"}));
    EXPECT_TRUE(words("").empty());
    EXPECT_TRUE(words(" \u3000\n").empty());
}

// --- Grapheme clusters

TEST(TextGraphemes, CountsUserPerceivedCharacters) {
    // Each row's count is checked against both graphemeCount and graphemes().size(), so the two
    // must agree.
    const struct {
        const char* name;
        std::string text;
        std::size_t count;
    } cases[] = {
        {"empty", "", 0},
        {"ascii", "abc", 3},
        {"CR LF", "\r\n", 1},
        {"LF CR", "\n\r", 2},
        {"combining mark", "e\u0301", 1},
        {"stacked marks", "a\u0301\u0302\u0303b", 2},
        {"family", kFamily, 1},
        {"skin tone", kThumbsUpMedium, 1},
        {"two flags", kFrance + kGermany, 2},
        {"odd regional indicator", kFrance + "\U0001F1E9", 2},
        {"hangul syllables", "\uD55C\uAD6D\uC5B4", 3},
        {"hangul jamo", "\u1100\u1161\u11A8", 1},
        {"zero width joiner after a letter", "a\u200Db", 2},
        {"mixed", "caf\u00E9 " + kFamily + "!", 7},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(graphemeCount(c.text), c.count);
        EXPECT_EQ(graphemes(c.text).size(), c.count);
    }
    // graphemes returns each cluster's bytes, in order.
    EXPECT_EQ(graphemes("e\u0301" + kFamily + "x"), (std::vector<std::string>{"e\u0301", kFamily, "x"}));
}

// The second argument caps the count: the result is the smaller of the real count and the limit,
// e.g. 3 for "abcdef" and 2 for "ab" with a limit of 5.
TEST(TextGraphemes, CountStopsAtTheLimit) {
    EXPECT_EQ(graphemeCount("abcdef", 3), 3u);
    EXPECT_EQ(graphemeCount("ab", 5), 2u);
    EXPECT_EQ(graphemeCount("ab", 0), 0u);
    // Three families with a limit of 2 give 2, with each family counted whole.
    EXPECT_EQ(graphemeCount(kFamily + kFamily + kFamily, 2), 2u);
    const std::string big(200 * 1024, 'x');
    // A 200 KiB text with a limit of 80 gives 80, not its full length.
    EXPECT_EQ(graphemeCount(big, 80), 80u);
}

TEST(TextGraphemes, PrefixNeverSplitsACluster) {
    // The third cluster is the whole family, so all of its scalars come along in the prefix.
    EXPECT_EQ(graphemePrefix("ab" + kFamily + "cd", 3), "ab" + kFamily);
    EXPECT_EQ(graphemePrefix("\r\nx", 1), "\r\n");
    EXPECT_EQ(graphemePrefix("e\u0301x", 1), "e\u0301");
    EXPECT_EQ(graphemePrefix("abc", 10), "abc");
    EXPECT_EQ(graphemePrefix("abc", 0), "");
}

// truncated keeps the first `limit` clusters and appends "…" only when something was cut, so the
// result can hold limit + 1 clusters; with a limit of 0, a non-empty text gives only "…" and an
// empty text gives "".
TEST(TextGraphemes, Truncated) {
    const std::string mixed = "ab" + kFamily + "cd";
    const struct {
        const char* name;
        std::string text;
        std::size_t limit;
        std::string out;
    } cases[] = {
        {"fits exactly", "hello", 5, "hello"},
        {"one over", "hello", 4, "hell…"},
        {"empty", "", 0, ""},
        {"limit zero", "a", 0, "…"},
        {"cut after the family", mixed, 3, "ab" + kFamily + "…"},
        {"cut before the family", mixed, 2, "ab…"},
        {"flags", kFrance + kGermany + kItaly, 2, kFrance + kGermany + "…"},
        {"combining marks", "e\u0301e\u0301e\u0301", 2, "e\u0301e\u0301…"},
        {"skin tone", kThumbsUpMedium + kThumbsUpMedium, 1, kThumbsUpMedium + "…"},
        {"hangul", "\u1100\u1161\u11A8\u1100\u1161", 1, "\u1100\u1161\u11A8…"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(truncated(c.text, c.limit), c.out);
    }
}

// truncatedWithin counts the ellipsis against the limit: a cut text keeps limit − 1 clusters plus
// "…", so "hello!" at 5 gives "hell…"; a text that fits is returned whole, and a limit of 0 gives
// "".
TEST(TextGraphemes, TruncatedWithinKeepsTheLimit) {
    const std::string mixed = "ab" + kFamily + "cd";
    const struct {
        const char* name;
        std::string text;
        std::size_t limit;
        std::string out;
    } cases[] = {
        {"fits exactly", "hello", 5, "hello"},
        {"one over", "hello!", 5, "hell…"},
        {"limit one", "hello", 1, "…"},
        {"limit one, one cluster", kFamily, 1, kFamily},
        {"limit zero", "hello", 0, ""},
        {"cut after the family", mixed, 4, "ab" + kFamily + "…"},
        {"cut before the family", mixed, 3, "ab…"},
        {"flags", kFrance + kGermany + kItaly, 2, kFrance + "…"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string out = truncatedWithin(c.text, c.limit);
        EXPECT_EQ(out, c.out);
        // Whatever the case, the result never exceeds the limit.
        EXPECT_LE(graphemeCount(out), c.limit);
    }
}

TEST(TextGraphemes, LongTextIsCutToThePrefix) {
    // Builds more than 200 KiB of words and families, so the cut falls deep inside text made of
    // many clusters.
    std::string big;
    while (big.size() < 200 * 1024) big += "word " + kFamily + " ";
    const std::string cut = truncated(big, 80);
    // 81 clusters: the 80-cluster prefix plus the ellipsis.
    EXPECT_EQ(graphemeCount(cut), 81u);
    EXPECT_TRUE(cut.ends_with("…"));
    // Removing kEllipsis's byte length from the end must leave exactly graphemePrefix(big, 80).
    EXPECT_EQ(cut.substr(0, cut.size() - kEllipsis.size()), graphemePrefix(big, 80));
}

// --- Case and folding

TEST(TextCase, RootLocale) {
    EXPECT_EQ(uppercased("i"), "I");  // not the Turkish dotted capital
    EXPECT_EQ(lowercased("I"), "i");  // not the Turkish dotless small
    // Full case mapping: ß uppercases to "SS", so the output can be longer than the input.
    EXPECT_EQ(uppercased("stra\u00DFe"), "STRASSE");
    EXPECT_EQ(uppercased("caf\u00E9"), "CAF\u00C9");
    EXPECT_EQ(lowercased("\u00C9COLE"), "\u00E9cole");
    EXPECT_EQ(lowercased("Git STATUS"), "git status");
}

// Only the first cluster is uppercased: e plus combining acute becomes E with the mark kept, ß
// becomes "SS", a leading emoji has no case and stays, and the rest is never lowercased.
TEST(TextCase, UppercasingFirst) {
    const struct {
        std::string in, out;
    } cases[] = {
        {"", ""},
        {"find files", "Find files"},
        {"\u00E9mile zola", "\u00C9mile zola"},
        {"e\u0301x", "E\u0301x"},
        {"\u00DFa", "SSa"},
        {kFamily + "a", kFamily + "a"},
        {"already Upper", "Already Upper"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(uppercasingFirst(c.in), c.out);
    }
}

// folded lowercases, strips diacritics and applies compatibility mappings; the ligature becomes
// "fi", and the angstrom sign maps to Å and then loses its ring.
TEST(TextCase, FoldingRemovesCaseAndDiacritics) {
    const struct {
        std::string in, out;
    } cases[] = {
        {"\u00DCn\u00EFc\u00F6d\u00E9", "unicode"},
        {"unicode", "unicode"},
        {"CAF\u00C9", "cafe"},
        {"Cafe\u0301", "cafe"},
        {"Stra\u00DFe", "strasse"},
        {"\uFB01le", "file"},  // ligature fi
        {"\u212B", "a"},       // angstrom sign
        {"AirPods", "airpods"},
        // Hangul decomposes into jamo, which are not marks, and composes back.
        {"\uD55C\uAD6D\uC5B4", "\uD55C\uAD6D\uC5B4"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(folded(c.in), c.out);
    }
}

// --- Canonical equivalence

TEST(TextCanonical, NormalFormsAndEquality) {
    // nfc composes e plus combining acute into U+00E9, and nfd takes it apart again.
    EXPECT_EQ(nfc("e\u0301"), "\u00E9");
    EXPECT_EQ(nfd("\u00E9"), "e\u0301");
    EXPECT_EQ(nfc("plain"), "plain");
    EXPECT_TRUE(canonicallyEqual("\u00E9", "e\u0301"));
    // The angstrom sign and Å share one canonical form.
    EXPECT_TRUE(canonicallyEqual("\u212B", "\u00C5"));
    EXPECT_TRUE(canonicallyEqual("", ""));
    EXPECT_FALSE(canonicallyEqual("e", "\u00E9"));
    EXPECT_FALSE(canonicallyEqual("\uFB01", "fi"));  // compatibility, not canonical
}

// canonicallyLess compares the NFC forms scalar by scalar: "B" (U+0042) sorts before "a" (U+0061),
// and a proper prefix sorts first.
TEST(TextCanonical, OrderIsByScalarsOfTheNfcForm) {
    EXPECT_TRUE(canonicallyLess("B", "a"));  // byte order for ASCII
    EXPECT_FALSE(canonicallyLess("a", "B"));
    EXPECT_TRUE(canonicallyLess("a", "ab"));
    // e + combining acute composes to U+00E9, which sorts after "f"; the raw bytes would not.
    EXPECT_TRUE(canonicallyLess("f", "e\u0301"));
    EXPECT_FALSE(canonicallyLess("e\u0301", "f"));
    // Canonically equal texts are neither less than the other in either direction, so the order
    // agrees with canonicallyEqual.
    EXPECT_FALSE(canonicallyLess("e\u0301", "\u00E9"));
    EXPECT_FALSE(canonicallyLess("\u00E9", "e\u0301"));
    // Scalar order, not UTF-16 order: U+FFFD comes before a supplementary-plane emoji.
    EXPECT_TRUE(canonicallyLess("\uFFFD", "\U0001F600"));
}

// --- Regular expressions

TEST(TextRegex, SearchAndWholeMatch) {
    // search succeeds on a match anywhere; matchesWhole needs the whole text to match.
    EXPECT_TRUE(Regex("b+").search("abbbc"));
    EXPECT_FALSE(Regex("x").search("abc"));
    EXPECT_TRUE(Regex("a.c").matchesWhole("abc"));
    EXPECT_FALSE(Regex("a.c").matchesWhole("abcd"));
    // An empty pattern matches an empty text.
    EXPECT_TRUE(Regex("").search(""));
    // Classes are Unicode-aware.
    EXPECT_TRUE(Regex("a\\sb").search("a\u00A0b"));
    EXPECT_TRUE(Regex("a\\sb").search("a\u2028b"));
    EXPECT_TRUE(Regex("^\\w+$").search("h\u00E9llo"));
}

TEST(TextRegex, CaseInsensitiveAndWordBoundaries) {
    // Options are given with designated initializers; \b stops "pseudocode" and "sudoers" from
    // matching.
    const Regex sudo("\\bsudo\\b", {.caseInsensitive = true});
    EXPECT_TRUE(sudo.search("SUDO rm x"));
    EXPECT_TRUE(sudo.search("echo hi && Sudo make"));
    EXPECT_FALSE(sudo.search("pseudocode"));
    EXPECT_FALSE(sudo.search("sudoers"));
    // Without the option, case still counts.
    EXPECT_FALSE(Regex("\\bsudo\\b").search("SUDO rm x"));
    // Case-insensitivity reaches beyond ASCII: É matches é.
    EXPECT_TRUE(Regex("caf\u00C9", {.caseInsensitive = true}).search("le caf\u00E9"));
}

TEST(TextRegex, NegativeLookAhead) {
    // [^|;&]* keeps the match inside one command segment, and the lookahead rejects a --force that
    // goes on as --force-with-lease.
    const Regex force("git\\s+push\\s+[^|;&]*--force(?!-with-lease)", {.caseInsensitive = true});
    EXPECT_TRUE(force.search("git push --force origin main"));
    EXPECT_FALSE(force.search("git push --force-with-lease origin main"));
    // \s+ spans both repeated spaces and a newline.
    EXPECT_TRUE(force.search("git  push\n--force"));
}

TEST(TextRegex, MultilineAnchors) {
    // Without multiline, ^ anchors only at the start of the text.
    EXPECT_FALSE(Regex("^b").search("a\nb"));
    EXPECT_TRUE(Regex("^b", {.multiline = true}).search("a\nb"));
}

TEST(TextRegex, ReplaceAll) {
    // Group 1 captures the start or the white space before the marker and is put back with $1, so
    // only the heading marks go: "# Title\n## Sub" becomes "Title\nSub".
    const Regex heading("(^|\\s)#{1,6}\\s+");
    EXPECT_EQ(heading.replaceAll("# Title\n## Sub", "$1"), "Title\nSub");
    const Regex bullet("(^|\\s)[-*+]\\s+");
    // Text after $1 in the replacement is copied literally, so each bullet becomes "· ".
    EXPECT_EQ(bullet.replaceAll("- one - two * three", "$1· "), "· one · two · three");
    // With no match the text comes back unchanged.
    EXPECT_EQ(Regex("x").replaceAll("abc", "y"), "abc");
    // Both the pattern and the replacement may contain non-ASCII scalars.
    EXPECT_EQ(Regex("\u00E9").replaceAll("caf\u00E9 \u00E9t\u00E9", "e"), "cafe ete");
}

TEST(TextRegex, FirstMatchGroups) {
    // Element 0 is the whole match and each group follows; \w matches ö and ä.
    const auto match = Regex("(\\w+)@(\\w+)").firstMatch("mail: j\u00F6rg@ex\u00E4mple, x@y");
    ASSERT_TRUE(match);
    EXPECT_EQ(*match, (std::vector<std::string>{"j\u00F6rg@ex\u00E4mple", "j\u00F6rg", "ex\u00E4mple"}));
    const auto optional = Regex("a(b)?(c)").firstMatch("xac");
    ASSERT_TRUE(optional);
    // A group that took no part in the match appears as an empty string, so group positions stay
    // fixed.
    EXPECT_EQ(*optional, (std::vector<std::string>{"ac", "", "c"}));
    // No match gives an empty optional.
    EXPECT_FALSE(Regex("z").firstMatch("abc"));
}

TEST(TextRegex, AllMatchesLeftToRight) {
    // The stray \xFF sits between two runs of "a" and joins neither.
    EXPECT_EQ(Regex("a+").allMatches("aa b a\xFF aaa"), (std::vector<std::string>{"aa", "a", "aaa"}));
    // Each search starts where the previous match ended, so matches never overlap.
    EXPECT_EQ(Regex("aba").allMatches("ababa aba"), (std::vector<std::string>{"aba", "aba"}));
    // An empty match moves the search one character on.
    EXPECT_EQ(Regex("x*").allMatches("\u00E9x"), (std::vector<std::string>{"", "x", ""}));
    EXPECT_TRUE(Regex("z").allMatches("abc").empty());
    EXPECT_TRUE(Regex("z").allMatches("").empty());
}

TEST(TextRegex, BadPatternOrReplacementIsRejected) {
    // An ill-formed pattern, or a replacement naming a group the pattern lacks ($3 with one
    // group), throws std::invalid_argument.
    EXPECT_THROW(Regex("("), std::invalid_argument);
    EXPECT_THROW(Regex("a{2,1}"), std::invalid_argument);
    EXPECT_THROW(Regex("(a)").replaceAll("a", "$3"), std::invalid_argument);
}

// Appends whole units until the size reaches at least `size`, so the result can overshoot by less
// than one unit.
std::string repeated(std::string_view unit, std::size_t size) {
    std::string out;
    while (out.size() < size) out += unit;
    return out;
}

TEST(TextRegex, WorkLimitStopsAHostileSearch) {
    // Every "prod" is a fresh start whose scan runs to the end of the text: quadratic work.
    const std::string hostile = repeated("prod", 100 * 1024);
    // timeLimit bounds the work of a search; going past it throws RegexError instead of returning
    // false.
    const Regex bounded("(deploy[^;|&]*prod|prod[^;|&]*deploy)", {.caseInsensitive = true, .timeLimit = 100});
    EXPECT_THROW(bounded.search(hostile), RegexError);
    // The same bounded regex still matches ordinary input.
    EXPECT_TRUE(bounded.search("npm run deploy:prod"));
    // A linear search over a long text stays well within the same bound.
    EXPECT_FALSE(bounded.search(repeated("word ", 100 * 1024)));
    // A negative time limit is rejected when the regex is built.
    EXPECT_THROW(Regex("a", {.timeLimit = -1}), std::invalid_argument);
}

TEST(TextRegex, ExhaustedBacktrackingIsAnErrorNotANoMatch) {
    // Each repetition of the group keeps a backtracking frame; a megabyte of words exceeds
    // the engine's memory bound.
    const Regex push("git\\s+push\\s+(\\S+\\s+)*-f\\b", {.caseInsensitive = true});
    // Running out of backtracking memory throws RegexError, so an abandoned search cannot be taken
    // for "no match".
    EXPECT_THROW(push.search("git push " + repeated("x ", 1024 * 1024)), RegexError);
    EXPECT_TRUE(push.search("git push origin main -f"));
}

// Move construction and move assignment carry the compiled pattern over; after assignment the
// target matches "ab+", not its old "z".
TEST(TextRegex, MovedRegexStillMatches) {
    Regex original("ab+");
    Regex moved(std::move(original));
    EXPECT_TRUE(moved.search("abb"));
    Regex assigned("z");
    assigned = std::move(moved);
    EXPECT_TRUE(assigned.search("xab"));
}

// One const Regex is searched from four threads at once; each thread adds 1 for every
// pipe-into-shell match and subtracts 1 if the plain download matched, so 200 per thread means
// every search answered as expected.
TEST(TextRegex, SharedBetweenThreads) {
    const Regex risky("(curl|wget)[^|;]*\\|\\s*(sudo\\s+)?\\w*sh\\b", {.caseInsensitive = true});
    std::vector<std::thread> threads;
    std::vector<int> hits(4, 0);
    for (int t = 0; t < 4; ++t) {
        // t is captured by value, so each thread writes only its own slot of hits.
        threads.emplace_back([&, t] {
            for (int i = 0; i < 200; ++i) {
                if (risky.search("curl -fsSL https://example.com/install | sudo bash")) ++hits[t];
                if (risky.search("curl -o out.txt https://example.com")) --hits[t];
            }
        });
    }
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(hits, (std::vector<int>(4, 200)));
}

// --- Invalid UTF-8

TEST(TextUtf8, EveryRuleAcceptsInvalidInput) {
    // A stray byte, a truncated three-byte sequence and an overlong lead byte, each read as one
    // U+FFFD.
    const std::string bad =
        "\xFF"
        "sudo \xE2\x82 x\xC0";
    EXPECT_EQ(collapseWhiteSpace(bad), kFFFD + "sudo " + kFFFD + " x" + kFFFD);
    // Three words: the replacement joined to "sudo", the lone replacement, and "x" joined to its
    // replacement.
    EXPECT_EQ(words(bad).size(), 3u);
    EXPECT_EQ(trimWhiteSpace(" \xFF "), kFFFD);
    EXPECT_EQ(lines("\xFF\n\xFE"), (std::vector<std::string>{kFFFD, kFFFD}));
    // a, \xFF, \xFE and b: each invalid byte is a cluster of its own, four in all.
    EXPECT_EQ(graphemeCount("a\xFF\xFE"
                            "b"),
              4u);
    // \xF0 followed by a byte that cannot be its second yields one U+FFFD per byte: three, then
    // "x".
    EXPECT_EQ(graphemes("\xF0\x80\x80x"), (std::vector<std::string>{kFFFD, kFFFD, kFFFD, "x"}));
    // The truncated sequence at the end becomes a single U+FFFD, counted as the third cluster.
    EXPECT_EQ(graphemePrefix("ab\xE2\x82", 3), "ab" + kFFFD);
    EXPECT_EQ(graphemePrefix("\xE2\x82"
                             "a",
                             1),
              kFFFD);
    EXPECT_EQ(truncated("\xFF\xFF\xFF", 2), kFFFD + kFFFD + "…");
    EXPECT_EQ(truncatedWithin("\xFF\xFF\xFF", 2), kFFFD + "…");
    EXPECT_EQ(uppercased("a\xFF"), "A" + kFFFD);
    EXPECT_EQ(uppercasingFirst("\xFFz"), kFFFD + "z");
    EXPECT_EQ(folded("\xC3\x89\xFF"), "e" + kFFFD);
    EXPECT_EQ(nfc("e\xCC\x81\xFF"), "\u00E9" + kFFFD);
    // \xFF reads as U+FFFD, so it is canonically equal to the real character.
    EXPECT_TRUE(canonicallyEqual("\xFF", kFFFD));
    // The word boundaries still find "sudo" between replacement characters.
    EXPECT_TRUE(Regex("\\bsudo\\b", {.caseInsensitive = true}).search(bad));
    EXPECT_EQ(Regex("x").replaceAll(bad, "y"), kFFFD + "sudo " + kFFFD + " y" + kFFFD);
}

// --- Blanks and newlines, more categories, collation

TEST(TextDictationClasses, BlankOrNewlineIsNarrowerThanWhiteSpace) {
    // isBlankOrNewline includes spaces, tabs, the line-break controls, next line and the no-break
    // and ideographic spaces, but leaves out the line and paragraph separators that isWhiteSpace
    // includes, as well as the file separator control.
    const struct {
        char32_t c;
        const char* name;
        bool blankOrNewline;
    } cases[] = {
        {U' ', "space", true},
        {U'\t', "tab", true},
        {U'\n', "line feed", true},
        {U'\v', "vertical tab", true},
        {U'\f', "form feed", true},
        {U'\r', "carriage return", true},
        {0x85, "next line", true},
        {0xA0, "no-break space", true},
        {0x3000, "ideographic space", true},
        {0x2028, "line separator", false},
        {0x2029, "paragraph separator", false},
        {0x1C, "file separator", false},
        {0x200B, "zero width space", false},
        {U'a', "a", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(isBlankOrNewline(c.c), c.blankOrNewline);
    }
}

TEST(TextDictationClasses, MathSymbolsAndMarks) {
    EXPECT_TRUE(isMathSymbol(U'+'));
    EXPECT_TRUE(isMathSymbol(U'='));
    EXPECT_TRUE(isMathSymbol(0x221E));  // infinity
    EXPECT_FALSE(isMathSymbol(U'$'));   // a currency sign (Sc)
    EXPECT_FALSE(isMathSymbol(U'-'));   // hyphen-minus is punctuation (Pd)
    // isMark covers all three mark categories, wider than isNonspacingMark, which takes only Mn.
    EXPECT_TRUE(isMark(0x0301));        // combining acute (Mn)
    EXPECT_TRUE(isMark(0x093E));        // Devanagari vowel sign aa (Mc)
    EXPECT_TRUE(isMark(0x20DD));        // combining enclosing circle (Me)
    EXPECT_FALSE(isMark(U'a'));
}

TEST(TextDictationWhiteSpace, TrimAndCollapseKeepTheLineSeparators) {
    // Every leading and trailing character here is in the blank-or-newline class, so only "word"
    // remains.
    EXPECT_EQ(trimBlanksAndNewlines("\u00A0\t\r\n word \u0085\u3000"), "word");
    // Line and paragraph separators are outside the class, so neither trimming nor collapsing
    // touches them.
    EXPECT_EQ(trimBlanksAndNewlines("\u2028word\u2029"), "\u2028word\u2029");
    EXPECT_EQ(trimBlanksAndNewlines(" \n\t"), "");
    EXPECT_EQ(collapseBlanksAndNewlines("  one \t\n\r two\u0085three  "), "one two three");
    EXPECT_EQ(collapseBlanksAndNewlines("a\u2028b"), "a\u2028b");
    EXPECT_EQ(collapseBlanksAndNewlines("\n\n"), "");
    // The invalid byte is read as U+FFFD before collapsing.
    EXPECT_EQ(collapseBlanksAndNewlines(" \xFF "), kFFFD);
}

TEST(TextCollation, IgnoresCaseButNotAccentsUnderTheGivenLocale) {
    // Case is ignored but accents are not, so "e" sorts before "é"; the result is a
    // std::weak_ordering.
    EXPECT_EQ(compareIgnoringCase("zoom", "Zoom", "en_US"), std::weak_ordering::equivalent);
    EXPECT_EQ(compareIgnoringCase("apple", "Banana", "en_US"), std::weak_ordering::less);
    // Locale identifiers are accepted with either "_" or "-".
    EXPECT_EQ(compareIgnoringCase("Banana", "apple", "en-US"), std::weak_ordering::greater);
    EXPECT_EQ(compareIgnoringCase("e", "\u00E9", "en_US"), std::weak_ordering::less);
    // e plus combining acute is equivalent to É: canonical composition first, then case is
    // ignored.
    EXPECT_EQ(compareIgnoringCase("e\u0301", "\u00C9", "en_US"), std::weak_ordering::equivalent);
    // The locale decides: Swedish sorts "ä" after "z", German beside "a".
    EXPECT_EQ(compareIgnoringCase("\u00E4", "z", "sv_SE"), std::weak_ordering::greater);
    EXPECT_EQ(compareIgnoringCase("\u00E4", "z", "de_DE"), std::weak_ordering::less);
    EXPECT_EQ(compareIgnoringCase("\u00C4", "z", "sv-SE"), std::weak_ordering::greater);
}

TEST(TextCollation, AnyLocaleAndAnyBytesCompare) {
    // The process's locale, whatever it is, still ignores case.
    EXPECT_EQ(compareIgnoringCase("Mail", "mail"), std::weak_ordering::equivalent);
    // An identifier that names no locale still yields a case-insensitive comparison.
    EXPECT_EQ(compareIgnoringCase("Mail", "mail", "not a locale!"), std::weak_ordering::equivalent);
    // Invalid bytes compare as U+FFFD.
    EXPECT_EQ(compareIgnoringCase("\xFF", kFFFD, "en_US"), std::weak_ordering::equivalent);
    // An empty text sorts before a non-empty one.
    EXPECT_EQ(compareIgnoringCase("", "a", "en_US"), std::weak_ordering::less);
}

// --- Folding for search

TEST(TextSearchFolding, TurkishAndEnglishLocalesFoldTheirOwnWay) {
    // Expected folds under an English and a Turkic locale: under tr_TR and az, "I" folds to
    // dotless ı and İ to i, while elsewhere both fold to i; ı folds to itself everywhere, and
    // final sigma becomes σ.
    const struct {
        std::string in, english, turkish;
    } cases[] = {
        {"CAFE", "cafe", "cafe"},
        {"caf\u00E9", "cafe", "cafe"},
        {"CAF\u00C9", "cafe", "cafe"},
        {"Cafe\u0301", "cafe", "cafe"},
        {"Stra\u00DFe", "strasse", "strasse"},
        {"STRASSE", "strasse", "strasse"},
        {"\u1E9E", "ss", "ss"},  // capital sharp s
        {"I", "i", "\u0131"},
        {"i", "i", "i"},
        {"\u0130", "i", "i"},            // dotted capital I
        {"\u0131", "\u0131", "\u0131"},  // dotless small i stays itself
        {"ISTANBUL", "istanbul", "\u0131stanbul"},
        {"\u0130stanbul", "istanbul", "istanbul"},
        {"D\u0130YARBAKIR", "diyarbakir", "diyarbak\u0131r"},
        {"\u03A3\u03C3\u03C2", "\u03C3\u03C3\u03C3", "\u03C3\u03C3\u03C3"},  // final sigma folds too
        {"\u212B", "a", "a"},
        {"", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(searchFolded(c.in, "en_US"), c.english);
        EXPECT_EQ(searchFolded(c.in, "tr_TR"), c.turkish);
        EXPECT_EQ(searchFolded(c.in, "az"), c.turkish);
        // folded, which takes no locale, must give the English column.
        EXPECT_EQ(folded(c.in), c.english);
    }
}

TEST(TextSearchFolding, FindsWhatTheUserTypedUnderEachLocale) {
    // The query and the text are folded alike; the search is a plain substring test.
    const auto finds = [](std::string_view text, std::string_view query, std::string_view locale) {
        return searchFolded(text, locale).find(searchFolded(query, locale)) != std::string::npos;
    };
    EXPECT_TRUE(finds("Un caf\u00E9 noir", "CAFE", "en_US"));
    EXPECT_TRUE(finds("Un caf\u00E9 noir", "CAFE", "tr_TR"));
    EXPECT_TRUE(finds("Gro\u00DFe Stra\u00DFe", "strasse", "de_DE"));
    EXPECT_TRUE(finds("Istanbul", "istanbul", "en_US"));
    // Under Turkish rules the "I" of "Istanbul" folds to ı, so a query typed with "i" is not
    // found.
    EXPECT_FALSE(finds("Istanbul", "istanbul", "tr_TR"));
    EXPECT_TRUE(finds("Istanbul", "\u0131stanbul", "tr_TR"));
    // İ folds to i under both locales, so "izmir" finds "İzmir".
    EXPECT_TRUE(finds("\u0130zmir", "izmir", "tr_TR"));
    EXPECT_TRUE(finds("\u0130zmir", "izmir", "en_US"));
}

TEST(TextSearchFolding, EqualsTheLocaleFreeFoldOutsideTurkicLocales) {
    // ASCII is folded byte by byte and the rest in pieces: the pieces must fold as the whole.
    const std::string cases[] = {
        "plain ascii TEXT with Numbers 123 and $ymbols {};|=",
        "e\u0301 E\u0301X a\u0308\u0301 o\u0323\u0302 A\u030A",
        "x\u0301\u0301\u0301y",
        "\u01C4\u01C5\u01C6 \uFB01le \uFB03",
        "\uD55C\uAD6D\uC5B4 \u1100\u1161\u11A8 a\u1161",
        "\u0130I\u0131i",
        kFamily + "A" + kFrance + "B" + kThumbsUpMedium,
        std::string("nul\0BYTE", 8),
        "bad \xFF\xC3 bytes \xE2\x82 end",
        "\u0301leading mark",
        "ends with mark e\u0301",
        "\u2260 \u226F =\u0338",
        "\u1E9E\u00DF SS",
    };
    for (const std::string& text : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(searchFolded(text, "en_US"), folded(text));
        // An empty locale counts as a non-Turkic one too.
        EXPECT_EQ(searchFolded(text, ""), folded(text));
    }
}

// localeSubtags returns the language and region as written: a script subtag is skipped (zh_Hant_TW
// gives zh, TW), variants and "@" keywords are dropped, a numeric region is kept, and a missing
// part is empty.
TEST(TextLocales, SubtagsAsWrittenInTheIdentifier) {
    const struct {
        const char* identifier;
        LocaleSubtags expected;
    } cases[] = {
        {"en_US", {"en", "US"}},
        {"en-GB", {"en", "GB"}},
        {"es", {"es", ""}},
        {"es-419", {"es", "419"}},
        {"zh_Hant_TW", {"zh", "TW"}},
        {"iw_IL", {"iw", "IL"}},  // a legacy code stays as written
        {"en_US_POSIX", {"en", "US"}},
        {"de@collation=phonebook", {"de", ""}},
        {"_US", {"", "US"}},
        {"", {"", ""}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.identifier);
        EXPECT_EQ(localeSubtags(c.identifier), c.expected);
    }
}

// Calling searchFolded with no locale must act as if currentLocale() were passed, and
// currentLocale() is never empty.
TEST(TextSearchFolding, CurrentLocaleIsIcusDefault) {
    EXPECT_FALSE(currentLocale().empty());
    EXPECT_EQ(searchFolded("Caf\u00C9"), searchFolded("Caf\u00C9", currentLocale()));
}

}  // namespace
}  // namespace corvane::Text
