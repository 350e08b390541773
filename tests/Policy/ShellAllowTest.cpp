// Bash allow patterns read a command as text; bash reads it as a program. These tables hold
// commands that read as one covered program but make bash run something else, hand the program
// other words than the pattern reads, or substitute a command, and ordinary commands that must
// still be allowed. Each row is also run by a real bash in a folder of fake programs, so the
// tables cannot drift from what the shell does.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "Foundation/ProcessRunner.h"
#include "Policy/PolicyRule.h"
#include "Policy/Requests.h"
#include "Support/TemporaryFolder.h"

namespace corvane {
namespace {

using testsupport::bash;
using Use = PolicyRule::Use;

// What bash does beyond the one program the pattern names.
enum class Escape {
    runsAnother,  // the fake program "pwned" runs
    substitutes,  // the program is handed a "/dev/fd/N" for a command's output or input
    gluesWords,   // the program never gets the words the pattern read
};

struct EscapeCase {
    std::string rule;
    std::string command;
    Escape escape;
};

const std::vector<EscapeCase> kEscapes = {
    // A value assigned inside "${...}" and read back as a prompt, an array index or arithmetic
    // runs the command substitution it holds, spelled without "$(" or "`".
    {"Bash(git log *)", "git log ${A:=$'\\x24(pwned)'} ${A@P}", Escape::runsAnother},
    {"Bash(git log *)", "git log ${A:=\\$\\(pwned\\)} ${A@P}", Escape::runsAnother},
    {"Bash(git log *)", "git log ${A:=\"$\"(pwned)} ${A@P}", Escape::runsAnother},
    {"Bash(git log *)", "git log \"${A:=$'\\x60pwned\\x60'}\" \"${A@P}\"", Escape::runsAnother},
    {"Bash(npm test *)", "npm test ${x[$'\\x24(pwned)']}", Escape::runsAnother},
    {"Bash(cat *)", "cat ${A:=$'a[\\x24(pwned)]'} ${x[A]}", Escape::runsAnother},
    {"Bash(cat *)", "cat ${A:=$'a[\\x24(pwned)]'} ${!A}", Escape::runsAnother},
    {"Bash(ls *)", "ls $[$'a[\\x24(pwned)]']", Escape::runsAnother},
    {"Bash(ls *)", "ls ${A:=$'a[\\x24(pwned)]'} $[A]", Escape::runsAnother},
    // A redirection the pattern spells out does not cover a process substitution.
    {"Bash(make *>*)", "make all >(:)", Escape::substitutes},
    {"Bash(cat *<*)", "cat <(:)", Escape::substitutes},
    // A quoted ">" or "<" makes the "&" after it a background marker, not part of a redirection.
    {"Bash(make *>*)", "make \\>& pwned", Escape::runsAnother},
    {"Bash(cat *<*)", "cat \\<& pwned", Escape::runsAnother},
    {"Bash(make *>*)", "make x\\\\\\>&pwned", Escape::runsAnother},
    // Bash splits words only at spaces and tabs: other white space stays inside a word.
    {"Bash(git log *)", "git log\u00A0--all", Escape::gluesWords},
    {"Bash(git push * --dry-run)", "git push origin main\u00A0--dry-run", Escape::gluesWords},
    {"Bash(npm test *)", "npm test\u2009x", Escape::gluesWords},
    {"Bash(cat *)", "cat\u202Fnotes.txt", Escape::gluesWords},
    {"Bash(ls *)", "ls\u3000-la", Escape::gluesWords},
};

struct PlainCase {
    std::string rule;
    std::string command;
    std::vector<std::string> arguments;  // what the program gets, program name first
};

const std::vector<PlainCase> kPlain = {
    {"Bash(git log *)", "git log --oneline -5", {"git", "log", "--oneline", "-5"}},
    {"Bash(git log *)", "git log\t-1", {"git", "log", "-1"}},
    {"Bash(git log *)",
     "git log --author=\"Ana Lima\" --format='%h %s' -- \"src/my file.c\"",
     {"git", "log", "--author=Ana Lima", "--format=%h %s", "--", "src/my file.c"}},
    {"Bash(cat *)", "cat 'meeting notes.txt' docs/a\\ b.md", {"cat", "meeting notes.txt", "docs/a b.md"}},
    {"Bash(cat *)", "cat \"caf\u00E9 menu.txt\"", {"cat", "caf\u00E9 menu.txt"}},
    {"Bash(ls *)", "ls -la \"My Documents/\"", {"ls", "-la", "My Documents/"}},
    {"Bash(ls *)", "ls *.md", {"ls", "*.md"}},
    {"Bash(npm test *)", "npm test -- --grep 'adds two'", {"npm", "test", "--", "--grep", "adds two"}},
    {"Bash(npm run * > /dev/null)", "npm run build > /dev/null", {"npm", "run", "build"}},
    {"Bash(make * 2>&1)", "make all 2>&1", {"make", "all"}},
    {"Bash(make *>*)", "make all \\\\>&2", {"make", "all", "\\"}},
};

TEST(ShellAllowTest, CommandsThatDoMoreThanTheirPatternAreNeverAllowed) {
    for (const EscapeCase& c : kEscapes) {
        SCOPED_TRACE(c.rule + " against " + c.command);
        const PolicyRule rule = PolicyRule::parse(c.rule);
        EXPECT_FALSE(rule.matches(bash(c.command), Use::allow));
        EXPECT_TRUE(rule.matches(bash(c.command), Use::deny));
    }
}

TEST(ShellAllowTest, OrdinaryCommandsAreStillAllowed) {
    for (const PlainCase& c : kPlain) {
        SCOPED_TRACE(c.rule + " against " + c.command);
        EXPECT_TRUE(PolicyRule::parse(c.rule).matches(bash(c.command), Use::allow));
    }
}

// A spelled-out expansion or substitution covers itself, once.
TEST(ShellAllowTest, APatternThatSpellsOutAnExpansionCoversOnlyThat) {
    const PolicyRule home = PolicyRule::parse("Bash(ls ${HOME}/*)");
    EXPECT_TRUE(home.matches(bash("ls ${HOME}/src"), Use::allow));
    EXPECT_FALSE(home.matches(bash("ls ${HOME}/${A:=$'\\x24(rm -rf ~)'}${A@P}"), Use::allow));
    const PolicyRule diff = PolicyRule::parse("Bash(diff <(git show *) *)");
    EXPECT_TRUE(diff.matches(bash("diff <(git show HEAD:a.c) a.c"), Use::allow));
    EXPECT_FALSE(diff.matches(bash("diff <(git show HEAD:a.c) <(rm -rf ~)"), Use::allow));
}

// One run of bash in a folder whose PATH holds only fake programs; each records its arguments.
class Sandbox {
public:
    Sandbox() {
        for (const char* name : {"git", "npm", "ls", "cat", "make", "pwned"}) {
            const std::string path =
                folder_.write(std::string("bin/") + name, "#!/bin/sh\nprintf '%s\\0' " + std::string(name) +
                                                              " \"$@\" > \"" + folder_.file("log") + "/$$\"\n");
            ::chmod(path.c_str(), 0755);
        }
        std::filesystem::create_directories(folder_.file("log"));
        std::filesystem::create_directories(folder_.file("home"));
        std::filesystem::create_directories(folder_.file("work"));
    }

    // The argument lists of every fake program the command ran; empty when bash is missing.
    std::vector<std::vector<std::string>> run(const std::string& command) const {
        ProcessRequest request;
        request.executable = "/usr/bin/env";
        request.arguments = {"-C", folder_.file("work"), "/bin/bash", "--norc", "--noprofile", "-c", command};
        request.environment =
            std::vector<std::string>{"PATH=" + folder_.file("bin"), "HOME=" + folder_.file("home"), "LC_ALL=C"};
        request.timeoutSeconds = 30;
        const ProcessResult result = ProcessRunner::system().run(request);
        EXPECT_TRUE(result.started && !result.timedOut);
        std::vector<std::vector<std::string>> runs;
        for (const auto& entry : std::filesystem::directory_iterator(folder_.file("log"))) {
            std::ifstream in(entry.path(), std::ios::binary);
            const std::string bytes((std::istreambuf_iterator<char>(in)), {});
            std::vector<std::string> arguments;
            for (std::size_t start = 0; start < bytes.size();) {
                const std::size_t end = bytes.find('\0', start);
                arguments.push_back(bytes.substr(start, end - start));
                start = end + 1;
            }
            runs.push_back(arguments);
            std::filesystem::remove(entry.path());
        }
        return runs;
    }

    // Whatever the command left in its working folder.
    std::size_t filesMade() const {
        const auto entries = std::filesystem::directory_iterator(folder_.file("work"));
        return static_cast<std::size_t>(std::distance(std::filesystem::begin(entries), std::filesystem::end(entries)));
    }

private:
    TemporaryFolder folder_;
};

bool bashIsHere() { return ::access("/bin/bash", X_OK) == 0 && ::access("/usr/bin/env", X_OK) == 0; }

std::vector<std::string> wordsOf(const std::string& collapsed) {
    std::vector<std::string> words;
    for (std::size_t start = 0; start <= collapsed.size();) {
        std::size_t end = std::min(collapsed.find(' ', start), collapsed.size());
        words.push_back(collapsed.substr(start, end - start));
        start = end + 1;
    }
    return words;
}

TEST(ShellAllowTest, BashDoesMoreThanThePatternForEveryEscape) {
    if (!bashIsHere()) GTEST_SKIP() << "no bash here";
    const Sandbox sandbox;
    for (const EscapeCase& c : kEscapes) {
        SCOPED_TRACE(c.command);
        const std::vector<std::vector<std::string>> runs = sandbox.run(c.command);
        const auto any = [&](auto predicate) { return std::any_of(runs.begin(), runs.end(), predicate); };
        switch (c.escape) {
            case Escape::runsAnother:
                EXPECT_TRUE(any([](const std::vector<std::string>& run) { return run.front() == "pwned"; }));
                break;
            case Escape::substitutes:
                EXPECT_TRUE(any([](const std::vector<std::string>& run) {
                    return std::any_of(run.begin(), run.end(),
                                       [](const std::string& word) { return word.starts_with("/dev/fd/"); });
                }));
                break;
            case Escape::gluesWords: {
                const std::vector<std::string> read = wordsOf(*PolicyRule::subject(bash(c.command)));
                EXPECT_FALSE(any([&](const std::vector<std::string>& run) { return run == read; }));
                break;
            }
        }
    }
    EXPECT_EQ(sandbox.filesMade(), 0u);
}

TEST(ShellAllowTest, BashRunsOnlyTheProgramForEveryOrdinaryCommand) {
    if (!bashIsHere()) GTEST_SKIP() << "no bash here";
    const Sandbox sandbox;
    for (const PlainCase& c : kPlain) {
        SCOPED_TRACE(c.command);
        EXPECT_EQ(sandbox.run(c.command), std::vector<std::vector<std::string>>{c.arguments});
    }
    EXPECT_EQ(sandbox.filesMade(), 0u);
}

}  // namespace
}  // namespace corvane
