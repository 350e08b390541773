#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "Shell/ShellCommand.h"

namespace corvane {
namespace {

using ShellCommand::Marker;
using ShellCommand::MarkerCounts;

MarkerCounts counts(std::initializer_list<std::pair<Marker, std::size_t>> entries) {
    MarkerCounts result;
    for (const auto& [marker, count] : entries) result[marker] = count;
    return result;
}

TEST(ShellCommandTest, CountsEveryMarkerOfACommand) {
    struct Case {
        std::string command;
        MarkerCounts expected;
    };
    const std::vector<Case> cases = {
        {"git log --oneline -5", {}},
        {"a && b && c", counts({{Marker::andList, 2}})},
        {"a || b", counts({{Marker::orList, 1}})},
        {"a; b;c", counts({{Marker::semicolon, 2}})},
        {"a | b", counts({{Marker::pipe, 1}})},
        // A run longer than two reads as both the single and the doubled operator.
        {"a ||| b", counts({{Marker::pipe, 1}, {Marker::orList, 1}})},
        {"a &&& b", counts({{Marker::background, 1}, {Marker::andList, 1}})},
        {"echo $(id) `id`", counts({{Marker::substitution, 1}, {Marker::backQuote, 2}})},
        {"a > out < in", counts({{Marker::output, 1}, {Marker::input, 1}})},
        {"a & b", counts({{Marker::background, 1}})},
        {"echo ${A@P} $[1+2]", counts({{Marker::parameterExpansion, 1}, {Marker::arithmetic, 1}})},
        {"diff <(a) >(b)", counts({{Marker::input, 1}, {Marker::output, 1}, {Marker::processSubstitution, 2}})},
        // An "&" that belongs to a redirection or to "|&" sends nothing to the background ...
        {"make 2>&1", counts({{Marker::output, 1}})},
        {"make &>log", counts({{Marker::output, 1}})},
        {"cat <&3", counts({{Marker::input, 1}})},
        {"make |& tee", counts({{Marker::pipe, 1}})},
        // ... unless the operator before it is quoted.
        {"make \\>& x", counts({{Marker::output, 1}, {Marker::background, 1}})},
        {"make \\\\>&2", counts({{Marker::output, 1}})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        EXPECT_EQ(ShellCommand::shapeOf(c.command).markers, c.expected);
    }
}

TEST(ShellCommandTest, TellsLineBreaksAndBlanksInsideAWord) {
    struct Case {
        std::string command;
        bool severalLines;
        bool blankInsideAWord;
    };
    const std::vector<Case> cases = {
        {"git log\t-1  x", false, false},   {"git log\nrm -rf ~", true, false},
        {"git log\r\nx", true, false},      {"a\u2028b", true, false},
        {"a\u0085b", true, false},          {"git log\u00A0--all", false, true},
        {"npm test\u2009x\ny", true, true}, {"caf\u00E9 \u00E9t\u00E9", false, false},
        {"ls\u3000-la", false, true},       {"", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        const ShellCommand::Shape shape = ShellCommand::shapeOf(c.command);
        EXPECT_EQ(shape.severalLines, c.severalLines);
        EXPECT_EQ(shape.blankInsideAWord, c.blankInsideAWord);
    }
}

// A pattern's markers are those of the text it spells out: glob escapes undone, a wildcard or a
// bracket expression standing for text.
TEST(ShellCommandTest, CountsWhatAPatternSpellsOut) {
    struct Case {
        std::string pattern;
        MarkerCounts expected;
    };
    const std::vector<Case> cases = {
        {"git log *", {}},
        {"make * 2>&1", counts({{Marker::output, 1}})},
        {"npm run * > /dev/null", counts({{Marker::output, 1}})},
        // A glob escape is no shell quoting: "\\>" spells out a plain ">", so its "&" is joined.
        {"echo \\>& *", counts({{Marker::output, 1}})},
        // A wildcard before a backslash may supply one more: the ">" is not quoted.
        {"echo *\\\\>& *", counts({{Marker::output, 1}})},
        {"echo $\\[1+2]", counts({{Marker::arithmetic, 1}})},
        {"ls [;|]", {}},
        {"ls [!&]x", {}},
        {"ls []&]", {}},
        {"ls [;", counts({{Marker::semicolon, 1}})},
        {"a\\", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pattern);
        EXPECT_EQ(ShellCommand::markersSpelledOut(c.pattern), c.expected);
    }
}

TEST(ShellCommandTest, APatternCoversOnlyWhatItSpellsOutAsOftenAsItSpellsItOut) {
    struct Case {
        std::string pattern;
        std::string command;
        bool covered;
    };
    const std::vector<Case> cases = {
        {"git log *", "git log --all", true},
        {"git log *", "git log; rm -rf ~", false},
        {"git log * | head *", "git log | head -5", true},
        {"git log * | head *", "git log | sh | head -5", false},
        {"echo * && make", "echo x & rm -rf ~ && make", false},
        {"make * 2>&1", "make x & rm -rf ~ 2>&1", false},
        {"make *>*", "make all 2>(rm -rf ~)", false},
        {"git log *", "git log\nrm -rf ~", false},
        {"git log *", "git log\u00A0--all", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pattern + " against " + c.command);
        EXPECT_EQ(ShellCommand::covers(c.pattern, ShellCommand::shapeOf(c.command)), c.covered);
    }
}

TEST(ShellCommandTest, AShapeIncludesTheMostOfBoth) {
    ShellCommand::Shape shape = ShellCommand::shapeOf("a; b; c | d");
    shape.include(ShellCommand::shapeOf("a && b; c\nd"));
    EXPECT_EQ(shape.markers, counts({{Marker::semicolon, 2}, {Marker::pipe, 1}, {Marker::andList, 1}}));
    EXPECT_TRUE(shape.severalLines);
    EXPECT_FALSE(shape.blankInsideAWord);
}

}  // namespace
}  // namespace corvane
