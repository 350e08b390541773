/*
 * Checks how ClipboardTextKinds::of sorts text into link, code or prose, and that clipboard items
 * report a kind. One table of named cases covers link schemes, command heads, flags, paths, dollar
 * prompts, symbol density and Unicode edge cases. The other tests cover the 199-character limit on
 * flags, the one-symbol-in-forty ratio, very long inputs and item previews. Every expectation is
 * exact, so changing a rule in the classifier means updating the matching rows here.
 */
#include <gtest/gtest.h>

#include <string>

#include "Clipboard/ClipboardTextKind.h"
#include "Support/ClipboardItems.h"

namespace corvane {
namespace {

using testsupport::fileItem;
using testsupport::imageItem;
using testsupport::textItem;

constexpr ClipboardTextKind link = ClipboardTextKind::link;
constexpr ClipboardTextKind code = ClipboardTextKind::code;
constexpr ClipboardTextKind prose = ClipboardTextKind::prose;

// Appends count copies of unit and returns them; a count of zero gives an empty string.
std::string repeated(std::string_view unit, std::size_t count) {
    std::string out;
    for (std::size_t i = 0; i < count; ++i) out += unit;
    return out;
}

TEST(ClipboardTextKindTest, SortsTextsByLooks) {
    struct Case {
        std::string name, text;
        ClipboardTextKind kind;
    };
    // Padded to exactly 121 characters: the base text, one space, then x's for the rest. Its three
    // semicolons fall just short of one symbol in forty (3 × 40 = 120), so it stays prose.
    std::string prose121 = "One; two; three; and then some ordinary words that keep going on and on";
    prose121 += " " + repeated("x", 121 - prose121.size() - 1);
    // Rows come in near pairs that differ in one detail, such as ftp with and without slashes, a
    // tab or a line break inside a link, or a flag against a lone dash. Each pair marks where one
    // rule stops applying.
    const Case cases[] = {
        {"web link", "https://example.com/pulls/42", link},
        {"link with a final line break", "https://example.com/a\n", link},
        {"link between blank lines", "\n\n  http://example.com \n\n", link},
        {"upper-case scheme", "HTTPS://EXAMPLE.COM", link},
        {"mailto", "mailto:ada@example.com", link},
        {"ftp", "ftp://files.example.com/a", link},
        {"file link", "file:///tmp/a", link},
        {"ftp without slashes", "ftp:files.example.com", prose},
        {"word before a link", "see https://example.com", prose},
        {"tab inside a link", "https://a.com/\tb", link},
        {"line break inside a link", "https://a.com/\nb", prose},
        {"git", "git status", code},
        {"GIT in capitals", "GIT push --force", code},
        {"sudo", "sudo rm -rf /tmp/x", code},
        {"head alone", "kubectl", code},
        {"flag after a word", "frobnicate --verbose", code},
        {"single-dash flag", "tool -v", code},
        {"accented flag", "tool --\u00E9t\u00E9", code},
        {"lone dash", "this - that", prose},
        {"dashes only", "wait -- what", prose},
        {"dash and digit", "score -5 points", prose},
        {"dash and equals", "tool -=x", prose},
        {"dollar and space", "$ make all", code},
        {"dollar and digit", "$5 for a coffee", prose},
        {"absolute path", "/usr/local/bin", code},
        {"home path", "~/Documents/notes.txt", code},
        {"relative path", "./build.sh", code},
        {"dense symbols", "a=1; b=2; c={3}", code},
        {"three symbols in prose of 121", prose121, prose},
        {"empty", "", prose},
        {"white space only", " \n\t ", prose},
        {"a name", "Ada", prose},
        {"sentence", "Meet me at noon.", prose},
        {"greek question marks count as semicolons", "a\u037E b\u037E c\u037E", code},
        {"semicolons with accents are other characters", "a;\u0301 b;\u0301 c;\u0301", prose},
        {"a no-break space does not split", "git\u00A0status", prose},
        {"combining mark after a command head", "git\u0301 status", prose},
        {"flag emoji", "\U0001F1EB\U0001F1F7 -v", code},
        {"lone combining marks", "\u0301\u0301\u0301", prose},
        {"invalid UTF-8", "\xFF\xFE -x", code},
        {"NUL bytes", std::string("a\0;;;", 5), code},
    };
    for (const Case& c : cases) {
        // Labels any failure with the row's name, so a failing row shows which input broke.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ClipboardTextKinds::of(c.text), c.kind);
    }
}

TEST(ClipboardTextKindTest, AFlagMakesCodeOnlyUpTo199Characters) {
    // head is 21 characters, so at199 gets 178 y's and at200 gets 179. The one extra character
    // moves the text from code to prose.
    const std::string head = "frobnicate --verbose ";
    const std::string at199 = head + repeated("y", 199 - head.size());
    const std::string at200 = head + repeated("y", 200 - head.size());
    EXPECT_EQ(ClipboardTextKinds::of(at199), code);
    EXPECT_EQ(ClipboardTextKinds::of(at200), prose);
    // Characters, not bytes: 199 flags of two scalars each are still 199 characters.
    const std::string accented = head + repeated("e\u0301", 199 - head.size());
    // The 178 accented units are 356 scalars, which with the head is far over 199. A count by
    // scalars would therefore give prose here.
    EXPECT_EQ(ClipboardTextKinds::of(accented), code);
}

TEST(ClipboardTextKindTest, SymbolsMustBeOneInFortyCharacters) {
    struct Case {
        std::size_t symbols, length;
        ClipboardTextKind kind;
    };
    const Case cases[] = {
        {2, 10, prose}, {3, 120, code}, {3, 121, prose}, {4, 160, code}, {4, 161, prose}, {5, 19, code},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.symbols) + " in " + std::to_string(c.length));
        // One w, then the given number of '=' signs, then w's up to the length, so only the '='
        // signs are symbols. 3 in 120 and 4 in 160 are exactly one in forty and pass, while 3 in
        // 121 and 4 in 161 fall short. The 2-in-10 row shows that a dense text with only two
        // symbols is still prose.
        const std::string text = "w" + repeated("=", c.symbols) + repeated("w", c.length - c.symbols - 1);
        EXPECT_EQ(ClipboardTextKinds::of(text), c.kind);
    }
}

TEST(ClipboardTextKindTest, LongTextsAreSortedWithoutTrouble) {
    // 256 × 1024 = 262,144 letters with no symbols, which is prose. The next input puts the same
    // run behind a link scheme and must still be a link.
    EXPECT_EQ(ClipboardTextKinds::of(repeated("a", 256 * 1024)), prose);
    EXPECT_EQ(ClipboardTextKinds::of("https://x.com/" + repeated("a", 256 * 1024)), link);
    // 90,000 copies of a three-symbol unit give 270,000 characters, all of them symbols.
    EXPECT_EQ(ClipboardTextKinds::of(repeated("{;}", 90'000)), code);
    EXPECT_EQ(ClipboardTextKinds::of(repeated("\u00E9t\u00E9 ", 60'000)), prose);
    // Each five-character unit holds two symbols, far above one in forty, even with a two-byte
    // letter in every unit.
    EXPECT_EQ(ClipboardTextKinds::of(repeated("a=1;\u00E9", 50'000)), code);
}

// Items take their kind from the preview text. A link surrounded by blank lines is still a link,
// and a line break splits git from status as a space would. Image and file items come out as
// prose, even when the file name looks like a path.
TEST(ClipboardTextKindTest, ItemsTakeTheKindOfTheirPreview) {
    EXPECT_EQ(textItem(1, "\n\nhttps://example.com\n\n").textKind(), link);
    EXPECT_EQ(textItem(1, "git\nstatus").textKind(), code);
    EXPECT_EQ(textItem(1, " \n ").textKind(), prose);
    EXPECT_EQ(imageItem(1, "A.png").textKind(), prose);
    EXPECT_EQ(fileItem(1, "/usr/bin/git").textKind(), prose);
}

}  // namespace
}  // namespace corvane
