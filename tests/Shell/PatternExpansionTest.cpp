#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Foundation/FileInterface.h"
#include "Shell/PatternExpansion.h"
#include "Support/TemporaryFolder.h"

namespace corvane {
namespace {

class PatternExpansionTest : public ::testing::Test {
protected:
    void SetUp() override {
        folder.write("app/notes.txt", "n\n");
        folder.write("app/-t.claude", "");
        folder.write("app/settings.local.json", "{}\n");
        folder.write("app/.claude/settings.json", "{}\n");
        folder.write("app/.corvane/policy.yaml", "deny: []\n");
        folder.write("app/src/main.c", "int main;\n");
        folder.write("app/src/deep/er/policy.yaml", "x\n");
        folder.link("../.claude", "app/src/cfg");
    }

    // The words of the matches, in order.
    std::vector<std::string> words(const std::string& pattern, PatternExpansion::Options options = {}) {
        PatternExpansion::Budget budget;
        std::vector<std::string> found;
        for (const PatternExpansion::Match& match :
             PatternExpansion::expand(pattern, folder.file("app"), FileInterface::real(), options, budget)) {
            EXPECT_EQ(match.path, pattern.starts_with('/') ? match.word : folder.file("app") + "/" + match.word);
            found.push_back(match.word);
        }
        std::sort(found.begin(), found.end());
        return found;
    }

    TemporaryFolder folder;
};

using Words = std::vector<std::string>;

TEST_F(PatternExpansionTest, AWildcardMatchesTheNamesAFolderHoldsAsTheShellDoes) {
    EXPECT_EQ(words("*"), (Words{"-t.claude", "notes.txt", "settings.local.json", "src"}));
    EXPECT_EQ(words("[-s][te]*"), (Words{"-t.claude", "settings.local.json"}));
    EXPECT_EQ(words(".c*/*.json"), (Words{".claude/settings.json"}));
    EXPECT_EQ(words("./.cla?de/settings.json"), (Words{"./.claude/settings.json"}));
    // Through a link to a folder, as the shell lists it; only what is there.
    EXPECT_EQ(words("src/cf?/settings.json"), (Words{"src/cfg/settings.json"}));
    EXPECT_EQ(words("src/c*/x.json"), Words{});
    // Either letter case, as a file system that ignores it opens the name.
    EXPECT_EQ(words("NOTES.*"), (Words{"notes.txt"}));
    EXPECT_EQ(words("*/main.c"), (Words{"src/main.c"}));
    EXPECT_EQ(words("*/policy.yaml"), Words{});
    EXPECT_EQ(words("nothing/*"), Words{});
    EXPECT_EQ(words(folder.file("app/.corv?ne")), (Words{folder.file("app/.corvane")}));
}

TEST_F(PatternExpansionTest, TheShellsOptionsMayLetAWildcardMatchALeadingDotAndFoldersAtAnyDepth) {
    const PatternExpansion::Options widened{.dotNames = true, .anyDepth = true};
    EXPECT_EQ(words("*/policy.yaml", widened), (Words{".corvane/policy.yaml"}));
    EXPECT_EQ(words("**/policy.yaml", widened), (Words{".corvane/policy.yaml", "src/deep/er/policy.yaml"}));
    // "**" follows no link: src/cfg is not gone into.
    EXPECT_EQ(words("**/settings.json", widened), (Words{".claude/settings.json"}));
    EXPECT_EQ(words("**/policy.yaml"), Words{});
    EXPECT_EQ(words("*/*/*/policy.yaml"), (Words{"src/deep/er/policy.yaml"}));
    // zsh's "***" goes into the folders links lead to as well.
    EXPECT_EQ(words("***/settings.json", widened), (Words{".claude/settings.json", "src/cfg/settings.json"}));
    EXPECT_EQ(words("src/***/settings.json", {.anyDepth = true}), (Words{"src/cfg/settings.json"}));
}

TEST_F(PatternExpansionTest, AnExpansionStopsAtItsBudgetAndSaysSo) {
    for (int i = 0; i < 40; ++i) folder.write("many/f" + std::to_string(i), "");
    PatternExpansion::Budget budget{.steps = 25, .matches = 100};
    const auto matches = PatternExpansion::expand("*", folder.file("many"), FileInterface::real(), {}, budget);
    EXPECT_TRUE(budget.exceeded);
    EXPECT_LE(matches.size(), 25u);

    PatternExpansion::Budget few{.steps = 1000, .matches = 10};
    PatternExpansion::expand("f*", folder.file("many"), FileInterface::real(), {}, few);
    EXPECT_TRUE(few.exceeded);

    PatternExpansion::Budget enough;
    EXPECT_EQ(PatternExpansion::expand("f*", folder.file("many"), FileInterface::real(), {}, enough).size(), 40u);
    EXPECT_FALSE(enough.exceeded);
    EXPECT_EQ(enough.matches, PatternExpansion::Budget{}.matches - 40);
}

}  // namespace
}  // namespace corvane
