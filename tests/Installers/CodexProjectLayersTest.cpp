#include <gtest/gtest.h>
#include <unistd.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "Installers/CodexProjectLayers.h"
#include "Support/GitWorktree.h"
#include "Support/TemporaryFolder.h"

namespace corvane {
namespace {

using Layer = CodexProjectLayers::Layer;
using TrustLevels = std::map<std::string, std::string, std::less<>>;

// Which project configurations Codex 0.172.0 and 0.177.3 read, as a trusted project's ".codex/config.toml"
// that turns the hooks off showed by whether "codex exec" ran them: from the root (the nearest
// folder with a marker, else the working folder) down to the working folder, each trusted by its
// own record, else by the root's, matched exactly.
TEST(CodexProjectLayersTest, TheFoldersFromTheRootDownToTheWorkingFolderAsCodexTrustsThem) {
    TemporaryFolder folder;
    const std::string project = folder.file("P");
    const std::string working = project + "/a/b";
    for (const std::string at : {"P", "P/a", "P/a/b", "P/a/b/c"}) folder.write(at + "/.codex/config.toml", "");
    const std::vector<std::string> files = {project + "/.codex/config.toml", project + "/a/.codex/config.toml",
                                            working + "/.codex/config.toml"};
    struct Case {
        const char* name;
        TrustLevels trust;
        std::vector<bool> trusted;  // of the three files
    };
    const std::vector<Case> cases = {
        {"none trusted", {}, {false, false, false}},
        {"the root trusted", {{project, "trusted"}}, {true, true, true}},
        {"the working folder trusted", {{working, "trusted"}}, {false, false, true}},
        {"a folder between trusted", {{project + "/a", "trusted"}}, {false, true, false}},
        {"the root trusted, the working folder not",
         {{project, "trusted"}, {working, "untrusted"}},
         {true, true, false}},
        {"the root spelled otherwise",
         {{project + "/", "trusted"}, {project + "/a/..", "trusted"}},
         {false, false, false}},
    };
    for (const bool git : {false, true}) {
        if (git) folder.write("P/.git/HEAD", "ref: refs/heads/main\n");
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (git ? " in a git checkout" : " without a marker"));
            std::vector<Layer> expected;
            if (git) {
                for (std::size_t i = 0; i < files.size(); ++i) expected.push_back({files[i], c.trusted[i]});
            } else {
                // Without a marker the working folder is the root: none above it is read.
                const bool trusted = c.trust.contains(working) && c.trust.at(working) == "trusted";
                expected.push_back({files[2], trusted});
            }
            EXPECT_EQ(CodexProjectLayers::layers(working, c.trust, std::nullopt), expected);
        }
    }
}

TEST(CodexProjectLayersTest, TheMarkersAreTheUsersWhereTheyNameAny) {
    TemporaryFolder folder;
    const std::string project = folder.file("P");
    folder.write("P/.codex/config.toml", "");
    folder.write("P/.marker", "");
    folder.write("P/a/.codex/config.toml", "");
    const TrustLevels trust = {{project, "trusted"}};
    EXPECT_EQ(CodexProjectLayers::layers(project + "/a", trust, std::vector<std::string>{".marker"}),
              (std::vector<Layer>{{project + "/.codex/config.toml", true}, {project + "/a/.codex/config.toml", true}}));
    EXPECT_EQ(CodexProjectLayers::layers(project + "/a", trust, std::vector<std::string>{".hg"}),
              (std::vector<Layer>{{project + "/a/.codex/config.toml", false}}));
    EXPECT_EQ(CodexProjectLayers::layers(project + "/a", trust, std::vector<std::string>{}),
              (std::vector<Layer>{{project + "/a/.codex/config.toml", false}}));
}

// A linked worktree is trusted as its main checkout is, unless it has a record of its own.
TEST(CodexProjectLayersTest, AWorktreeIsTrustedAsItsMainCheckout) {
    TemporaryFolder folder;
    const testsupport::GitWorktree tree =
        testsupport::layOutGitWorktree(folder, folder.file("main"), folder.file("feature"));
    folder.write("feature/a/.codex/config.toml", "");
    const std::string file = tree.worktree + "/a/.codex/config.toml";
    EXPECT_EQ(CodexProjectLayers::layers(tree.worktree + "/a", {{tree.main, "trusted"}}, std::nullopt),
              (std::vector<Layer>{{file, true}}));
    EXPECT_EQ(CodexProjectLayers::layers(tree.worktree + "/a", {{tree.main, "trusted"}, {tree.worktree, "untrusted"}},
                                         std::nullopt),
              (std::vector<Layer>{{file, false}}));
    EXPECT_EQ(CodexProjectLayers::layers(tree.worktree + "/a", {}, std::nullopt), (std::vector<Layer>{{file, false}}));
}

}  // namespace
}  // namespace corvane
