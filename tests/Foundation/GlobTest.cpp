/*
 * Checks Glob::matches on fnmatch-style cases with and without options, that "?" takes one byte
 * regardless of locale, and which characters holdsWildcard counts as wildcards.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <string>

#include "Foundation/Glob.h"

namespace corvane {
namespace {

struct Case {
    std::string pattern;
    std::string subject;
    Glob::Options options;
    bool matches;
};

TEST(GlobTest, PatternsMatchAsFnmatchWithTheOptionsGiven) {
    // These options make "*" and "?" stop at "/", require a leading period (also one after a
    // slash) to be matched literally, and compare letters without case.
    const Glob::Options path{.pathName = true, .period = true, .caseFold = true};
    const Case cases[] = {
        {"*", "a/b", {}, true},
        {"*", ".hidden", {}, true},
        {"a?c", "a/c", {}, true},
        {"[ab]x", "bx", {}, true},
        {"\\*", "*", {}, true},
        {"\\*", "x", {}, false},
        {"A*", "a", {}, false},
        {"*", "a/b", path, false},
        {"*", ".hidden", path, false},
        {"/w/*/x", "/w/.c/x", path, false},
        {"/w/.c*/x", "/w/.CORVANE/x", path, true},
        {"/w/.corv?ne", "/w/.corvane", path, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pattern + " " + c.subject);
        EXPECT_EQ(Glob::matches(c.pattern, c.subject, c.options), c.matches);
    }
}

// "?" stands for one byte whatever locale the host application has set.
TEST(GlobTest, AWildcardTakesOneByteInAnyLocale) {
    // The locale is restored before the expectations, so a failure cannot leave it changed for
    // later tests. The test is skipped where that locale is not installed.
    const std::string previous = std::setlocale(LC_ALL, nullptr);
    if (std::setlocale(LC_ALL, "C.UTF-8") == nullptr) GTEST_SKIP() << "no C.UTF-8 locale here";
    const bool oneByte = Glob::matches("?", "\xC3\xA9");
    const bool twoBytes = Glob::matches("??", "\xC3\xA9", {.pathName = true, .period = true, .caseFold = true});
    std::setlocale(LC_ALL, previous.c_str());
    EXPECT_FALSE(oneByte);
    EXPECT_TRUE(twoBytes);
}

TEST(GlobTest, AWildcardIsAStarAQuestionMarkOrABracket) {
    EXPECT_TRUE(Glob::holdsWildcard("a*"));
    EXPECT_TRUE(Glob::holdsWildcard("?"));
    EXPECT_TRUE(Glob::holdsWildcard("x[y"));
    // Braces do not count as a wildcard.
    EXPECT_FALSE(Glob::holdsWildcard("{a,b}"));
}

}  // namespace
}  // namespace corvane
