/*
 * Tests VoiceMatch. fold lowercases text, strips accents and marks, and turns every scalar that is
 * not a letter or number into one space. matches and unique compare a query with item names in
 * passes: equal first, then a prefix either way, then containment. The first pass that finds
 * anything wins, and its items keep their input order. ordinal and asciiNumber read positions and
 * plain numbers. referenceFold restates fold through the Text layer, so fold's table-driven path
 * can be checked against it scalar by scalar.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "Foundation/Text.h"
#include "Voice/VoiceMatch.h"

namespace corvane {
namespace {

// Test item with a name and optional aliases. The defaulted operator== lets unique's result be
// compared whole.
struct Named {
    std::string name;
    std::vector<std::string> aliases{};
    bool operator==(const Named&) const = default;
};

std::vector<std::string> namesOf(const std::vector<Named>& items) {
    std::vector<std::string> names;
    for (const Named& item : items) names.push_back(item.name);
    return names;
}

// Matches by primary name only; aliases are ignored here.
std::vector<std::string> matchedNames(std::string_view query, const std::vector<Named>& items) {
    return namesOf(VoiceMatch::matches(query, items, [](const Named& item) { return item.name; }));
}

// Marks after a letter vanish without splitting the word, but a spacing mark is no letter and
// becomes a space. Fullwidth forms only change case, and digits stay in their own script.
TEST(VoiceMatchTest, FoldTable) {
    // Letters and numbers are kept scalar by scalar; everything else becomes one space.
    const struct {
        const char* name;
        std::string text;
        std::string folded;
    } cases[] = {
        {"accents and capitals", "Enséñame", "ensename"},
        {"decomposed accent", "Ense\u0301n\u0303ame", "ensename"},
        {"apostrophe parts a word", "what's", "what s"},
        {"typographic apostrophe", "what\u2019s", "what s"},
        {"punctuation and runs of spaces", "  --Hello,   World!! ", "hello world"},
        {"camel case", "AirPods Pro", "airpods pro"},
        {"Greek final sigma folds like sigma", "ΟΔΥΣΣΕΥΣ", "οδυσσευσ"},
        {"Greek lower case with final sigma", "Οδυσσεύς", "οδυσσευσ"},
        {"dotted capital I", "İstanbul", "istanbul"},
        {"dotless i stays", "ıı", "ıı"},
        {"sharp s folds to ss", "Straße", "strasse"},
        {"ligature", "ﬁle", "file"},
        {"Kelvin sign", "\u212A", "k"},
        {"fullwidth digits stay fullwidth", "１２３", "１２３"},
        {"fullwidth letters fold case only", "ＡＢＣ", "ａｂｃ"},
        {"keycap digit", "1\uFE0F\u20E3", "1"},
        {"emoji between words", "ok👍go", "ok go"},
        {"spacing mark parts the letters", "हिन्दी", "ह नद"},
        {"no-break and ideographic spaces", "a\u00A0b\u3000c", "a b c"},
        {"line breaks and tabs", "a\r\n\tb\u2028c", "a b c"},
        {"control characters",
         std::string("a\0b\x01"
                     "c",
                     5),
         "a b c"},
        {"invalid UTF-8 is no letter",
         "ab\xFF"
         "cd\xC3",
         "ab cd"},
        {"punctuation only", "?!…—", ""},
        {"empty", "", ""},
        {"digits and letters", "3rd Floor-2", "3rd floor 2"},
        {"Spanish question marks", "¿Qué tal?", "que tal"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(VoiceMatch::fold(c.text), c.folded);
    }
}

TEST(VoiceMatchTest, FoldAgreesWithTheWholeTextFoldedAtOnce) {
    // The ASCII pieces fold byte by byte; a mark after an ASCII letter still belongs to it.
    EXPECT_EQ(VoiceMatch::fold("cafe\u0301 CAFE\u0301"), "cafe cafe");
    EXPECT_EQ(VoiceMatch::fold("A\u030A"), "a");
    EXPECT_EQ(VoiceMatch::fold("x\u0308yz"), "xyz");
}

// The folding written plainly: the text layer's fold of the whole text, then every scalar that is
// not a letter or number as a space, runs of spaces collapsed.
std::string referenceFold(std::string_view text) {
    std::string spaced;
    // Folds the whole text before splitting it into scalars, so that marks and case folds that
    // depend on neighbours resolve in context before each scalar is classified.
    for (char32_t scalar : Text::scalars(Text::folded(text))) {
        if (Text::isLetterOrNumber(scalar)) {
            Text::appendScalar(spaced, scalar);
        } else {
            spaced += ' ';
        }
    }
    return Text::collapseWhiteSpace(spaced);
}

TEST(VoiceMatchTest, FoldAgreesWithTheTextLayerForLatinGreekAndCyrillic) {
    // Those scalars fold one by one from a table; in any company they give what the whole text
    // folded at once gives.
    std::string all;
    // Every non-ASCII scalar below U+0530, each checked alone and then joined with all the others.
    for (char32_t scalar = 0x80; scalar < 0x530; ++scalar) {
        std::string one;
        Text::appendScalar(one, scalar);
        all += one;
        // Each scalar is also placed among neighbours that can change its fold: combining marks, a
        // dotted capital I, a spacing mark from another script, and Hangul jamo around it.
        for (const std::string& text : {one, "A" + one + "\u0301b", one + one + "e\u0308", "\u0130" + one + "\u0345 x",
                                        one + "\u0B3E", "\u1100" + one + "\u1161"}) {
            SCOPED_TRACE(testing::PrintToString(text));
            // ASSERT stops at the first mismatch instead of reporting thousands of them.
            ASSERT_EQ(VoiceMatch::fold(text), referenceFold(text));
        }
    }
    EXPECT_EQ(VoiceMatch::fold(all), referenceFold(all));
    const std::string mixed = "Él dijo: «Straße» ΣΊΣΥΦΟΣ ﬁx 東京 Ёлка e\u0301\u0323 \u1100\u1161\u11A8 ok";
    EXPECT_EQ(VoiceMatch::fold(mixed), referenceFold(mixed));
}

// A query equal to one name returns only that name. 'AirPods' is a prefix of both names, so
// matches returns both and unique, which needs exactly one, gives std::nullopt.
TEST(VoiceMatchTest, EqualPassWinsOverPrefix) {
    const std::vector<Named> items{{"AirPods Pro"}, {"AirPods Max"}};
    EXPECT_EQ(matchedNames("airpods pro", items), (std::vector<std::string>{"AirPods Pro"}));
    EXPECT_EQ(matchedNames("AirPods", items), (std::vector<std::string>{"AirPods Pro", "AirPods Max"}));
    EXPECT_EQ(VoiceMatch::unique("airpods", items, [](const Named& item) { return item.name; }), std::nullopt);
    EXPECT_EQ(VoiceMatch::unique("airpods max", items, [](const Named& item) { return item.name; }),
              std::optional<Named>(Named{"AirPods Max"}));
}

// The passes in action. The query beginning with a name counts as a prefix match, and a name
// containing the query counts as containment. A name inside the query is found at four letters but
// not at two. An earlier pass hides later ones: 'Speaker Left' beats two containment matches.
// Empty or punctuation-only queries, and names that fold to nothing, never match.
TEST(VoiceMatchTest, PassesInOrder) {
    const struct {
        const char* name;
        std::string query;
        std::vector<Named> items;
        std::vector<std::string> matched;
    } cases[] = {
        {"query begins with the name", "kitchen tv please", {{"Kitchen TV"}, {"Bedroom"}}, {"Kitchen TV"}},
        {"name begins with the query", "kitch", {{"Kitchen TV"}, {"Bedroom"}}, {"Kitchen TV"}},
        {"containment only", "tv", {{"Kitchen TV"}, {"Bedroom"}}, {"Kitchen TV"}},
        {"equal beats containment", "tv", {{"Kitchen TV"}, {"TV"}}, {"TV"}},
        {"prefix beats containment", "tv", {{"Kitchen TV"}, {"TV Room"}}, {"TV Room"}},
        {"a short name is not found inside a longer query", "the tv in the kitchen", {{"tv"}}, {}},
        {"a four-letter name is found inside the query", "the sofa speaker", {{"Sofa"}}, {"Sofa"}},
        {"by characters, not words", "kitchens", {{"Kitchen"}}, {"Kitchen"}},
        {"input order is kept", "speaker", {{"Office Speaker"}, {"Speaker Left"}, {"Desk speaker"}}, {"Speaker Left"}},
        {"containment keeps input order",
         "speaker",
         {{"Office Speaker"}, {"Desk speaker"}},
         {"Office Speaker", "Desk speaker"}},
        {"punctuation-only query", "?!", {{"Kitchen TV"}}, {}},
        {"empty query", "", {{"Kitchen TV"}}, {}},
        {"no items", "kitchen", {}, {}},
        {"names that fold to nothing never match", "a", {{"—"}, {""}}, {}},
        {"accents and capitals on both sides", "CAFÉ", {{"cafe"}}, {"cafe"}},
        {"one letter name meets every query with that letter", "xcode", {{"x"}, {"Xcode Beta"}}, {"x", "Xcode Beta"}},
        {"nothing matches", "garage", {{"Kitchen TV"}}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(matchedNames(c.query, c.items), c.matched);
    }
}

TEST(VoiceMatchTest, OneLetterAliasMatchesEveryNameBeginningWithIt) {
    // Kept as designed: a one-letter name passes the prefix test for every query starting with it.
    const std::vector<Named> items{{"x"}, {"youtube"}};
    EXPECT_EQ(matchedNames("xylophone", items), (std::vector<std::string>{"x"}));
    EXPECT_EQ(matchedNames("x", items), (std::vector<std::string>{"x"}));
    // 'ex' does not begin with 'x', and a one-letter name is too short to be found inside the
    // query.
    EXPECT_EQ(matchedNames("ex", items), (std::vector<std::string>{}));
}

TEST(VoiceMatchTest, AnyOfSeveralNamesMatches) {
    const std::vector<Named> items{{"Visual Studio Code", {"code", "vs code"}}, {"Xcode", {}}};
    // An item matches when any of its names does, and the passes apply across all names of all
    // items.
    const auto names = [](const Named& item) {
        std::vector<std::string> all{item.name};
        all.insert(all.end(), item.aliases.begin(), item.aliases.end());
        return all;
    };
    EXPECT_EQ(namesOf(VoiceMatch::matches("vs code", items, names)), (std::vector<std::string>{"Visual Studio Code"}));
    // "code" equals an alias of the first item: the equal pass wins over Xcode's containment.
    EXPECT_EQ(namesOf(VoiceMatch::matches("code", items, names)), (std::vector<std::string>{"Visual Studio Code"}));
    // 'xco' begins 'Xcode', so the prefix pass finds it.
    EXPECT_EQ(namesOf(VoiceMatch::matches("xco", items, names)), (std::vector<std::string>{"Xcode"}));
}

// ordinal reads the first position in the text. That can be an ASCII number, alone or with an st,
// nd, rd or th ending, or one of the ordinal words. Zero, non-ASCII digits, cardinal words and
// other letter endings give std::nullopt. A number too large to read is skipped, and a later one
// is read instead. Leading zeros are fine, as '007' is 7. An invalid byte separates words, so
// 'item' followed by it and '2' reads 2.
TEST(VoiceMatchTest, OrdinalTable) {
    const struct {
        std::string text;
        std::optional<std::int64_t> position;
    } cases[] = {
        {"the second one", 2},
        {"number 3", 3},
        {"5th", 5},
        {"21st", 21},
        {"3rd", 3},
        {"2ndly", std::nullopt},
        {"1st2", std::nullopt},
        {"2x", std::nullopt},
        {"0", std::nullopt},
        {"00", std::nullopt},
        {"0th", std::nullopt},
        {"007", 7},
        {"second or third", 2},
        {"the 4th or first", 4},
        {"Segunda", 2},
        {"la tercera", 3},
        {"tercer", 3},
        {"décima", 10},
        {"first", 1},
        {"tenth", 10},
        {"eleventh", std::nullopt},
        {"9223372036854775807", 9223372036854775807},
        {"9223372036854775808", std::nullopt},
        {"99999999999999999999 then 3", 3},
        {"１２", std::nullopt},
        {"２nd", std::nullopt},
        {"٣", std::nullopt},
        {"½", std::nullopt},
        {"#2", 2},
        {"", std::nullopt},
        {"?!", std::nullopt},
        {"one", std::nullopt},
        {"item\xFF"
         "2",
         2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(VoiceMatch::ordinal(c.text), c.position);
    }
}

TEST(VoiceMatchTest, OrdinalWordsAreThirtyOne) {
    // English words and the masculine and feminine Spanish forms, written folded. Each word maps
    // to the value at the same index in values.
    const char* words[] = {"first",   "primero", "primera", "second",  "segundo", "segunda", "third",  "tercero",
                           "tercera", "tercer",  "fourth",  "cuarto",  "cuarta",  "fifth",   "quinto", "quinta",
                           "sixth",   "sexto",   "sexta",   "seventh", "septimo", "septima", "eighth", "octavo",
                           "octava",  "ninth",   "noveno",  "novena",  "tenth",   "decimo",  "decima"};
    const std::int64_t values[] = {1, 1, 1, 2, 2, 2, 3, 3, 3, 3, 4, 4, 4,  5,  5, 5,
                                   6, 6, 6, 7, 7, 7, 8, 8, 8, 9, 9, 9, 10, 10, 10};
    ASSERT_EQ(std::size(words), 31u);
    for (std::size_t i = 0; i < std::size(words); ++i) {
        SCOPED_TRACE(words[i]);
        EXPECT_EQ(VoiceMatch::ordinal(words[i]), values[i]);
    }
}

// Only unsigned ASCII digits up to the largest signed 64-bit value are read. One past that, longer
// strings, empty text, letters or a sign give std::nullopt. Unlike ordinal, asciiNumber accepts 0.
TEST(VoiceMatchTest, AsciiNumbersWithinSigned64Bits) {
    EXPECT_EQ(VoiceMatch::asciiNumber("0"), 0);
    EXPECT_EQ(VoiceMatch::asciiNumber("9223372036854775807"), 9223372036854775807);
    EXPECT_EQ(VoiceMatch::asciiNumber("9223372036854775808"), std::nullopt);
    EXPECT_EQ(VoiceMatch::asciiNumber("12345678901234567890123"), std::nullopt);
    EXPECT_EQ(VoiceMatch::asciiNumber(""), std::nullopt);
    EXPECT_EQ(VoiceMatch::asciiNumber("1a"), std::nullopt);
    EXPECT_EQ(VoiceMatch::asciiNumber("-1"), std::nullopt);
}

}  // namespace
}  // namespace corvane
