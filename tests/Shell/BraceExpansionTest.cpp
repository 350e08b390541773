#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "Shell/BraceExpansion.h"

namespace corvane {
namespace {

// The text as written: every byte may be brace syntax but those marked by `quoted` ('q').
BraceExpansion::MarkedText marked(const std::string& text, std::string quoted = {}) {
    quoted.resize(text.size(), ' ');
    std::string marks;
    for (const char q : quoted) marks.push_back(q == 'q' ? 'q' : 'b');
    return {text, marks};
}

TEST(BraceExpansionTest, ABraceMakesTheWordsBashMakes) {
    struct Case {
        std::string text;
        std::string quoted;
        std::optional<std::vector<std::string>> words;
    };
    const std::vector<Case> cases = {
        {"a{b,c}d", "", std::vector<std::string>{"abd", "acd"}},
        {"{x,.claude/s.json}", "", std::vector<std::string>{"x", ".claude/s.json"}},
        {".corv{a..a}ne", "", std::vector<std::string>{".corvane"}},
        {"{1..3}", "", std::vector<std::string>{"1", "2", "3"}},
        {"{3..1}", "", std::vector<std::string>{"3", "2", "1"}},
        {"{01..10..4}", "", std::vector<std::string>{"01", "05", "09"}},
        {"{-1..1}", "", std::vector<std::string>{"-1", "0", "1"}},
        {"{a..e..2}", "", std::vector<std::string>{"a", "c", "e"}},
        {"{a,{b,c}}x", "", std::vector<std::string>{"ax", "bx", "cx"}},
        {"{a{b,c}d}", "", std::vector<std::string>{"{abd}", "{acd}"}},
        {"{a}{b,c}", "", std::vector<std::string>{"{a}b", "{a}c"}},
        {"a{,b}", "", std::vector<std::string>{"a", "ab"}},
        {"{a,b}{1,2}", "", std::vector<std::string>{"a1", "a2", "b1", "b2"}},
        {"a{b}", "", std::nullopt},
        {"a{b,c", "", std::nullopt},
        {"{a..1}", "", std::nullopt},
        {"${a,b}", "", std::nullopt},
        {"a{b,c}", "   q", std::nullopt},
        {"a{b,c}", " q", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const std::optional<BraceExpansion::Expansion> expansion = BraceExpansion::expand(marked(c.text, c.quoted), 64);
        ASSERT_EQ(expansion.has_value(), c.words.has_value());
        if (!expansion) continue;
        EXPECT_EQ(expansion->words, *c.words);
        EXPECT_FALSE(expansion->many);
    }
}

// Beyond the most asked for, the word is a pattern in which each brace may be anything.
TEST(BraceExpansionTest, TooManyWordsMakeAPattern) {
    EXPECT_EQ(BraceExpansion::expand(marked(".corv{a..z}{a..z}ne/{1..9}"), 64),
              (BraceExpansion::Expansion{{".corv**ne/*"}, true}));
    EXPECT_EQ(BraceExpansion::expand(marked("{1..99999999999}"), 64), (BraceExpansion::Expansion{{"*"}, true}));
}

}  // namespace
}  // namespace corvane
