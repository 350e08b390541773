/*
 * Checks the Arguments helpers in three ways: value and contains search a plain list loosely, read
 * sorts a list into words, option values and flags against declared names, and read throws
 * ArgumentError naming the first item it cannot accept. Table cases run under SCOPED_TRACE so a
 * failure names the case that broke.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "Foundation/Arguments.h"

namespace corvane {
namespace {

using Args = std::vector<std::string>;

// value finds the first exact match anywhere, the program name included, and returns the item
// after it whatever that item looks like; when the first match is the last item it gives nothing
// rather than looking on for a later one.
TEST(ArgumentsTest, AnOptionsValueIsTheItemAfterItsFirstOccurrence) {
    struct Case {
        const char* name;
        Args arguments;
        std::string option;
        std::optional<std::string> expected;
    };
    const std::vector<Case> cases = {
        {"present", {"tool", "--source", "codex", "--event", "Stop"}, "--event", "Stop"},
        {"absent", {"tool", "--event", "Stop"}, "--source", std::nullopt},
        {"the last item has no value", {"tool", "--event", "Stop", "--source"}, "--source", std::nullopt},
        {"a value that looks like an option", {"tool", "--source", "--event", "Stop"}, "--source", "--event"},
        {"the first of two", {"tool", "--agent", "codex", "--agent", "x"}, "--agent", "codex"},
        {"a first occurrence that is last hides a later one", {"tool", "--agent"}, "--agent", std::nullopt},
        {"the program's name is searched too", {"--source", "codex"}, "--source", "codex"},
        {"an empty value", {"tool", "--chain-b64", ""}, "--chain-b64", ""},
        {"a value that is itself the option", {"tool", "--agent", "--agent", "x"}, "--agent", "--agent"},
        {"names are matched exactly", {"tool", "--Agent", "x", "--agent=y"}, "--agent", std::nullopt},
        {"no items at all", {}, "--agent", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Comparing optionals keeps an empty value apart from no value: the --chain-b64 case
        // expects "", not nullopt.
        EXPECT_EQ(Arguments::value(c.arguments, c.option), c.expected);
    }
}

// contains asks only for exact equality at any position, so "--statusline=1" and "statusline" do
// not count.
TEST(ArgumentsTest, ContainsLooksAtEveryItem) {
    EXPECT_TRUE(Arguments::contains({"tool", "--source", "codex", "--statusline"}, "--statusline"));
    EXPECT_TRUE(Arguments::contains({"--statusline"}, "--statusline"));
    EXPECT_TRUE(Arguments::contains({"tool", "--chain-b64", "--statusline"}, "--statusline"));
    EXPECT_FALSE(Arguments::contains({"tool", "--statusline=1", "statusline"}, "--statusline"));
    EXPECT_FALSE(Arguments::contains({}, "--statusline"));
}

TEST(ArgumentsTest, AStrictReadingSortsWordsOptionsAndFlags) {
    // The first item is the program name and is dropped; "-" alone is a word, and a declared
    // option takes the next item even when it starts with a dash, as "-x" does.
    const Arguments::Reading reading =
        Arguments::read({"tool", "install", "--agent", "codex", "-", "--help", "--hook-path", "-x"},
                        {"--agent", "--hook-path"}, {"--help"});
    EXPECT_EQ(reading.words, (Args{"install", "-"}));
    EXPECT_EQ(reading.values.at("--agent"), "codex");
    EXPECT_EQ(reading.values.at("--hook-path"), "-x");
    EXPECT_EQ(reading.flags, (Args{"--help"}));
    // A value may follow the option's name after "=", as GNU tools take it; it may be empty.
    const Arguments::Reading joined =
        Arguments::read({"tool", "--agent=codex=x", "--hook-path=", "--help"}, {"--agent", "--hook-path"}, {"--help"});
    // Only the first "=" splits, so the rest of the item, "codex=x", is the value.
    EXPECT_EQ(joined.values.at("--agent"), "codex=x");
    EXPECT_EQ(joined.values.at("--hook-path"), "");
    EXPECT_EQ(joined.flags, (Args{"--help"}));
    // With the flags list left out, a list holding only a program name, or nothing at all, reads
    // as an empty Reading.
    EXPECT_EQ(Arguments::read({"tool"}, {"--agent"}), Arguments::Reading{});
    EXPECT_EQ(Arguments::read({}, {"--agent"}), Arguments::Reading{});
}

// "--" ends the options, as GNU tools take it: every item after it is a word, and it is none.
// As an option's value it is that value.
TEST(ArgumentsTest, ADoubleDashEndsTheOptions) {
    const Arguments::Reading reading =
        Arguments::read({"tool", "--agent", "codex", "--", "status", "--help", "-x", "--"}, {"--agent"}, {"--help"});
    // After the first "--", "--help" and a second "--" are plain words, so flags stays empty.
    EXPECT_EQ(reading.words, (Args{"status", "--help", "-x", "--"}));
    EXPECT_EQ(reading.values.at("--agent"), "codex");
    EXPECT_TRUE(reading.flags.empty());
    EXPECT_EQ(Arguments::read({"tool", "--"}, {"--agent"}), Arguments::Reading{});
    // Taken as --agent's value, "--" does not end the options, yet "x" after it is still read as a
    // word.
    EXPECT_EQ(Arguments::read({"tool", "--agent", "--", "x"}, {"--agent"}).values.at("--agent"), "--");
    EXPECT_EQ(Arguments::read({"tool", "--agent", "--", "x"}, {"--agent"}).words, (Args{"x"}));
}

TEST(ArgumentsTest, AStrictReadingNamesTheFirstItemNotUnderstood) {
    struct Case {
        Args arguments;
        std::string error;
    };
    const std::vector<Case> cases = {
        {{"tool", "install", "--agnet", "codex"}, "Unknown option '--agnet'"},
        {{"tool", "--agnet=codex"}, "Unknown option '--agnet=codex'"},
        {{"tool", "--agent=codex", "--agent=x"}, "Option '--agent' is given twice"},
        {{"tool", "--help=yes"}, "Option '--help' takes no value"},
        {{"tool", "status", "--agent"}, "Option '--agent' needs a value"},
        {{"tool", "--agent", "codex", "--agent", "claude-code"}, "Option '--agent' is given twice"},
        {{"tool", "--verbose", "--agent"}, "Unknown option '--verbose'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.arguments));
        try {
            // Items are checked left to right, so {"tool", "--verbose", "--agent"} reports the
            // unknown --verbose before the missing value; an unknown option written with "=" is
            // named whole.
            Arguments::read(c.arguments, {"--agent"}, {"--help"});
            ADD_FAILURE() << "read";
        } catch (const Arguments::ArgumentError& error) {
            EXPECT_EQ(error.what(), c.error);
        }
    }
}

}  // namespace
}  // namespace corvane
