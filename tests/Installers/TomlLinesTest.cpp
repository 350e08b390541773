#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Installers/TomlLines.h"

namespace corvane {
namespace {

using TomlLines::Kind;

std::string kinds(const TomlLines::Document& document) {
    std::string text;
    for (const TomlLines::Line& line : document.read) {
        if (!text.empty()) text += ' ';
        switch (line.kind) {
            case Kind::blank: text += "blank"; break;
            case Kind::comment: text += "comment"; break;
            case Kind::header: text += line.arrayTable ? "array" : "table"; break;
            case Kind::key: text += "key"; break;
            case Kind::continuation: text += "more"; break;
            case Kind::other: text += "other"; break;
        }
        if (line.broken) text += "!";
    }
    return text;
}

// Lines inside arrays and multi-line strings are never taken for headers, keys or comments.
TEST(TomlLines, EachLineIsToldByWhatItStartsAndWhatIsOpenAboveIt) {
    struct Case {
        std::string text;
        std::string kinds;
    };
    const std::vector<Case> cases = {
        {"a = 1\n\n# note\n[t]\n[[hooks.Stop]]\n", "key blank comment table array blank"},
        {"args = [\n  [1, 2],\n  \"# not a comment\",\n]\n[t]", "key more more more table"},
        {"note = \"\"\"\n[not.a.table]\nx = 1\n\"\"\"\ny = 2", "key more more more key"},
        {"note = '''\n# kept\n''' # done\nz = 3", "key more more key"},
        {"s = \"a ] [ { \\\" }\"\nt = 'it'", "key key"},
        {"x = \"open\ny = 1", "key! key"},
        {"[unclosed\n[[a]] junk\nno value here", "table! array! other"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(kinds(TomlLines::read(c.text)), c.kinds);
    }
}

TEST(TomlLines, KeysValuesAndStrings) {
    const TomlLines::Document document = TomlLines::read(
        "[ hooks . \"state\" . 'a:b.c' ]\n"
        "hooks = [{ type = \"command\", command = \"say \\\"hi\\\" \\u00e9\" }] # trailing\n"
        "multi = [\n  'one', \"two\\tthree\",\n]\n"
        "text = \"\"\"\nfirst\nsecond\"\"\"\n");
    ASSERT_EQ(document.read.size(), 9u);
    EXPECT_EQ(document.read[0].key, (std::vector<std::string>{"hooks", "state", "a:b.c"}));
    EXPECT_EQ(document.read[1].key, std::vector<std::string>{"hooks"});
    EXPECT_EQ(document.read[1].value, "[{ type = \"command\", command = \"say \\\"hi\\\" \\u00e9\" }]");
    EXPECT_EQ(document.read[1].strings, (std::vector<std::string>{"command", "say \"hi\" é"}));
    EXPECT_EQ(document.read[2].value, "[");
    EXPECT_EQ(document.read[3].strings, (std::vector<std::string>{"one", "two\tthree"}));
    EXPECT_EQ(document.read[5].strings, std::vector<std::string>{"\nfirst\nsecond"});
    EXPECT_FALSE(document.unfinishedFrom);
}

// A text cut short inside a value or a header: where that value or header began.
TEST(TomlLines, ATextCutShortIsToldWhereItsLastValueBegan) {
    struct Case {
        std::string text;
        std::optional<std::size_t> unfinishedFrom;
    };
    const std::vector<Case> cases = {
        {"a = 1\nhooks = [{ ty", 1},
        {"a = 1\nhooks = [{ type = \"comm", 1},
        {"a = [\n  1,\n  2", 0},
        {"a = 1\nnote = \"\"\"\ntext", 1},
        {"a = 1\n[[hooks.Sess", 1},
        {"x = \"open\ny = 1\n", std::nullopt},
        {"a = [\n  1,\n]\n", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(TomlLines::read(c.text).unfinishedFrom, c.unfinishedFrom);
    }
}

// How deep a parser may build the tables and values of each line: two for each part of a
// header, one for each part of a key, each array and inline table, and each part of a key in an
// inline table, where floats and values after "=" count nothing.
TEST(TomlLines, TheNestingOfALineBoundsWhatAParserBuilds) {
    const TomlLines::Document document =
        TomlLines::read("[a.b]\nx.y = { c.d = [1.5, { e = 2.5 }], f.g = 1 }\nz = [\n  [[1.5]],\n]\n# a.b.c\n");
    std::vector<std::size_t> nesting;
    for (const TomlLines::Line& line : document.read) nesting.push_back(line.nesting);
    EXPECT_EQ(nesting, (std::vector<std::size_t>{4, 10, 6, 8, 0, 0, 0}));
    EXPECT_EQ(document.nesting, 10u);
}

TEST(TomlLines, AValueThatIsOneString) {
    EXPECT_EQ(TomlLines::stringValue("\"a \\\"b\\\" \\\\ c\""), "a \"b\" \\ c");
    EXPECT_EQ(TomlLines::stringValue("'C:\\path'"), "C:\\path");
    EXPECT_EQ(TomlLines::stringValue("\"\""), "");
    for (const char* value : {"", "\"", "\"a\" \"b\"", "\"a\" # c", "1", "\"\"\"a\"\"\"", "'a"}) {
        SCOPED_TRACE(value);
        EXPECT_FALSE(TomlLines::stringValue(value));
    }
}

}  // namespace
}  // namespace corvane
