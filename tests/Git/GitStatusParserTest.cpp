#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Foundation/ProcessRunner.h"
#include "Git/GitStatusParser.h"
#include "Support/TemporaryFolder.h"

namespace corvane {
namespace {

// --- The rules on hand-written output

TEST(GitStatusParserTest, ReadsHeadersAndCountsEntries) {
    const std::string output =
        "# branch.oid 1f2e3d4c5b6a79880716253443526170809a0b1c\n"
        "# branch.head main\n"
        "# branch.upstream origin/main\n"
        "# branch.ab +2 -1\n"
        "1 .M N... 100644 100644 100644 3b18e51a 3b18e51a README.md\n"
        "? notes.txt\n";
    const GitStatus status = GitStatusParser::parse(output);
    EXPECT_EQ(status, (GitStatus{"main", 2, 1, 1, 1, true}));
    EXPECT_FALSE(status.isClean());
    EXPECT_FALSE(status.isDetached());
}

TEST(GitStatusParserTest, EmptyAndDetached) {
    const GitStatus empty = GitStatusParser::parse("");
    EXPECT_EQ(empty, (GitStatus{std::nullopt, 0, 0, 0, 0, false}));
    EXPECT_TRUE(empty.isClean());
    EXPECT_TRUE(empty.isDetached());
    const GitStatus detached = GitStatusParser::parse("# branch.oid abc\n# branch.head (detached)\n");
    EXPECT_TRUE(detached.isDetached());
    EXPECT_TRUE(detached.isClean());
    EXPECT_FALSE(detached.hasUpstream);
    // A later head header overwrites an earlier one, either way.
    EXPECT_EQ(GitStatusParser::parse("# branch.head (detached)\n# branch.head topic\n").branch, "topic");
    EXPECT_EQ(GitStatusParser::parse("# branch.head topic\n# branch.head (detached)").branch, std::nullopt);
}

TEST(GitStatusParserTest, AheadBehindWords) {
    struct Case {
        std::string rest;
        std::int64_t ahead, behind;
    };
    const Case cases[] = {
        {"+2 -1", 2, 1},
        {"+x -", 0, 0},
        {"  +4    -7  ", 4, 7},
        {"-3", 0, 3},
        {"-3 +1 -5", 1, 5},  // a later word overwrites
        {"++6 --2", 6, -2},  // after the first character, one sign is read
        {"+-6 -+2", -6, 2},
        {"+--6 -++2", 0, 0},  // two signs are not a number
        {"+-+6 -+-2", 0, 0},
        {"+9223372036854775807 -0", 9223372036854775807, 0},
        {"+9223372036854775808 -99999999999999999999", 0, 0},  // out of range
        {"+1.5 -2e3", 0, 0},
        {"+٣ -1", 0, 1},
        {"*5 1", 0, 0},
        {"", 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rest);
        const GitStatus status = GitStatusParser::parse("# branch.ab " + c.rest + "\n");
        EXPECT_EQ(status.ahead, c.ahead);
        EXPECT_EQ(status.behind, c.behind);
        EXPECT_FALSE(status.hasUpstream);
    }
}

TEST(GitStatusParserTest, UnknownLinesAreSkipped) {
    const std::string output =
        "#branch.head nospace\n"
        "# branch.headx\n"
        "# branch.head\n"
        "! ignored.o\n"
        "1\n"
        "?\n"
        "3 weird\n"
        " 1 indented\n"
        "\n\n"
        "u UU N... 100644 100644 100644 100644 a b c conflicted.txt\n"
        "2 R. N... 100644 100644 100644 a b R100 new name.txt\told name.txt\n"
        "? dir with spaces/\n";
    EXPECT_EQ(GitStatusParser::parse(output), (GitStatus{std::nullopt, 0, 0, 2, 1, false}));
}

TEST(GitStatusParserTest, LinesEndAtLineFeedsOnly) {
    // A carriage return stays part of its line: the branch keeps it and the numbers do not read.
    const std::string output =
        "# branch.head main\r\n# branch.upstream origin/main\r\n# branch.ab +2 -1\r\n"
        "1 .M N... 100644 100644 100644 a b file.txt\r\n? new.txt\r\n";
    EXPECT_EQ(GitStatusParser::parse(output), (GitStatus{"main\r", 2, 0, 1, 1, true}));
    EXPECT_EQ(GitStatusParser::parse("# branch.head (detached)\r\n").branch, "(detached)\r");
}

TEST(GitStatusParserTest, TwoHundredThousandLines) {
    std::string output = "# branch.oid 0123\n# branch.head big\n";
    for (int i = 0; i < 200000; ++i) {
        switch (i % 4) {
            case 0: output += "1 .M N... 100644 100644 100644 aaaa bbbb src/file " + std::to_string(i) + ".c\n"; break;
            case 1: output += "? build/out " + std::to_string(i) + ".o\n"; break;
            case 2: output += "2 R. N... 100644 100644 100644 aa bb R90 a" + std::to_string(i) + "\tb\n"; break;
            default: output += "! ignored\n"; break;
        }
    }
    EXPECT_EQ(GitStatusParser::parse(output), (GitStatus{"big", 0, 0, 100000, 50000, false}));
}

// --- Real git, in scratch repositories made here

class Git {
public:
    explicit Git(const TemporaryFolder& folder) : home_(folder.path()) {}

    // Runs git in `repository` (a folder inside the temporary folder) and gives its output.
    std::string run(const std::string& repository, std::vector<std::string> arguments) const {
        ProcessRequest request;
        request.executable = "/usr/bin/git";
        request.arguments = {"-c", "user.name=Corvane Test",  "-c", "user.email=test@corvane.invalid",
                             "-c", "init.defaultBranch=main", "-c", "commit.gpgsign=false",
                             "-c", "core.autocrlf=false",     "-C", repository};
        request.arguments.insert(request.arguments.end(), arguments.begin(), arguments.end());
        request.environment =
            std::vector<std::string>{"PATH=/usr/bin:/bin",          "HOME=" + home_, "GIT_CONFIG_NOSYSTEM=1",
                                     "GIT_CONFIG_GLOBAL=/dev/null", "LC_ALL=C",      "GIT_TERMINAL_PROMPT=0"};
        request.timeoutSeconds = 120;  // a guard against a hang, not a measure
        const ProcessResult result = ProcessRunner::system().run(request);
        EXPECT_TRUE(result.started);
        EXPECT_EQ(result.exitStatus, expectedStatus_) << "git " << arguments.front();
        return textOf(result.standardOutput);
    }

    std::string status(const std::string& repository) const {
        return run(repository, {"status", "--porcelain=v2", "--branch"});
    }

    // The next command may end with this status (a merge that stops on a conflict).
    void expectStatus(int status) { expectedStatus_ = status; }

private:
    std::string home_;
    int expectedStatus_ = 0;
};

class GitStatusFromRealGitTest : public ::testing::Test {
protected:
    // A repository with one commit of two files.
    std::string repository(const std::string& name) {
        const std::string path = folder.file(name);
        git.run(folder.path(), {"init", "-q", name});
        folder.write(name + "/README.md", "hello\n");
        folder.write(name + "/src/main.c", "int main(void) { return 0; }\n");
        git.run(path, {"add", "."});
        git.run(path, {"commit", "-q", "-m", "first"});
        return path;
    }

    void commitFile(const std::string& repository, const std::string& file, const std::string& contents) {
        folder.write(repository + "/" + file, contents);
        git.run(repository, {"add", "--", file});
        git.run(repository, {"commit", "-q", "-m", "change " + file});
    }

    TemporaryFolder folder;
    Git git{folder};
};

TEST_F(GitStatusFromRealGitTest, CleanWithoutUpstream) {
    const std::string repo = repository("clean");
    const GitStatus status = GitStatusParser::parse(git.status(repo));
    EXPECT_EQ(status, (GitStatus{"main", 0, 0, 0, 0, false}));
    EXPECT_TRUE(status.isClean());
}

TEST_F(GitStatusFromRealGitTest, DirtyUntrackedAndPathsWithSpaces) {
    const std::string repo = repository("dirty");
    folder.write(repo + "/README.md", "changed\n");        // unstaged
    folder.write(repo + "/src/added file.c", "int x;\n");  // staged new file
    git.run(repo, {"add", "--", "src/added file.c"});
    folder.write(repo + "/notes with spaces.txt", "n\n");  // untracked
    folder.write(repo + "/new folder/inside.txt", "i\n");  // an untracked folder
    git.run(repo, {"rm", "-q", "--", "src/main.c"});       // deleted
    const std::string output = git.status(repo);
    EXPECT_EQ(GitStatusParser::parse(output), (GitStatus{"main", 0, 0, 3, 2, false})) << output;
}

TEST_F(GitStatusFromRealGitTest, RenamedCountsOnce) {
    const std::string repo = repository("renamed");
    git.run(repo, {"mv", "src/main.c", "src/renamed main.c"});
    const std::string output = git.status(repo);
    ASSERT_NE(output.find("\n2 R"), std::string::npos) << output;
    EXPECT_EQ(GitStatusParser::parse(output), (GitStatus{"main", 0, 0, 1, 0, false})) << output;
}

TEST_F(GitStatusFromRealGitTest, ConflictedMerge) {
    const std::string repo = repository("conflicted");
    git.run(repo, {"checkout", "-q", "-b", "topic"});
    commitFile(repo, "README.md", "topic\n");
    git.run(repo, {"checkout", "-q", "main"});
    commitFile(repo, "README.md", "main\n");
    git.expectStatus(1);
    git.run(repo, {"merge", "-q", "topic"});
    git.expectStatus(0);
    const std::string output = git.status(repo);
    ASSERT_NE(output.find("\nu UU"), std::string::npos) << output;
    EXPECT_EQ(GitStatusParser::parse(output), (GitStatus{"main", 0, 0, 1, 0, false})) << output;
}

TEST_F(GitStatusFromRealGitTest, DetachedHead) {
    const std::string repo = repository("detached");
    git.run(repo, {"checkout", "-q", "--detach"});
    const std::string output = git.status(repo);
    const GitStatus status = GitStatusParser::parse(output);
    EXPECT_TRUE(status.isDetached()) << output;
    EXPECT_EQ(status, (GitStatus{std::nullopt, 0, 0, 0, 0, false}));
}

TEST_F(GitStatusFromRealGitTest, InitialCommitNotYetMade) {
    git.run(folder.path(), {"init", "-q", "initial"});
    const std::string repo = folder.file("initial");
    folder.write("initial/first.txt", "1\n");
    git.run(repo, {"add", "first.txt"});
    folder.write("initial/second.txt", "2\n");
    const std::string output = git.status(repo);
    ASSERT_NE(output.find("# branch.oid (initial)"), std::string::npos) << output;
    EXPECT_EQ(GitStatusParser::parse(output), (GitStatus{"main", 0, 0, 1, 1, false})) << output;
}

TEST_F(GitStatusFromRealGitTest, AheadAndBehindAnUpstreamThenGone) {
    const std::string seed = repository("seed");
    git.run(folder.path(), {"clone", "-q", "--bare", seed, "origin.git"});
    const std::string origin = folder.file("origin.git");
    git.run(folder.path(), {"clone", "-q", origin, "mine"});
    git.run(folder.path(), {"clone", "-q", origin, "theirs"});
    const std::string mine = folder.file("mine");
    const std::string theirs = folder.file("theirs");

    EXPECT_EQ(GitStatusParser::parse(git.status(mine)), (GitStatus{"main", 0, 0, 0, 0, true}));

    commitFile(theirs, "theirs-1.txt", "a\n");
    commitFile(theirs, "theirs-2.txt", "b\n");
    git.run(theirs, {"push", "-q", "origin", "main"});
    commitFile(mine, "mine-1.txt", "c\n");
    commitFile(mine, "mine-2.txt", "d\n");
    commitFile(mine, "mine-3.txt", "e\n");
    git.run(mine, {"fetch", "-q", "origin"});
    std::string output = git.status(mine);
    EXPECT_EQ(GitStatusParser::parse(output), (GitStatus{"main", 3, 2, 0, 0, true})) << output;

    // The upstream branch is deleted and pruned: still configured, no distance to tell.
    git.run(mine, {"checkout", "-q", "-b", "topic", "--track", "origin/main"});
    git.run(theirs, {"push", "-q", "origin", "main:side"});
    git.run(mine, {"fetch", "-q", "origin"});
    git.run(mine, {"branch", "-q", "--set-upstream-to=origin/side"});
    git.run(theirs, {"push", "-q", "origin", "--delete", "side"});
    git.run(mine, {"fetch", "-q", "--prune", "origin"});
    output = git.status(mine);
    ASSERT_EQ(output.find("# branch.ab"), std::string::npos) << output;
    EXPECT_EQ(GitStatusParser::parse(output), (GitStatus{"topic", 0, 0, 0, 0, true})) << output;
}

}  // namespace
}  // namespace corvane
