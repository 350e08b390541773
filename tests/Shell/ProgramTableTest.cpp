// What the program table says of a simple command, and, run by a real bash on real files, that
// what it calls a read writes nothing but the writes it names.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "Foundation/FileSystem.h"
#include "Foundation/Path.h"
#include "Foundation/ProcessRunner.h"
#include "Shell/ProgramTable.h"
#include "Shell/ShellWords.h"
#include "Support/TemporaryFolder.h"

namespace corvane {
namespace {

using ProgramTable::Write;

// The writes of the line's one command, each its path, "path/*" when it lands in that folder
// under the source's name, "path(/*)" when either; nothing when the table proves nothing.
std::optional<std::vector<std::string>> writesOf(const std::string& line) {
    const ShellWords::Reading reading = ShellWords::read(line, "/home/jo");
    EXPECT_EQ(reading.commands.size(), 1u) << line;
    const std::optional<std::vector<Write>> writes = ProgramTable::writesOf(reading.commands.at(0).words);
    if (!writes) return std::nullopt;
    std::vector<std::string> paths;
    for (const Write& write : *writes) {
        const std::string& path = write.path.text;
        paths.push_back(write.into == Write::Into::itself   ? path
                        : write.into == Write::Into::folder ? path + "/*"
                                                            : path + "(/*)");
    }
    return paths;
}

using Paths = std::vector<std::string>;

struct Case {
    std::string line;
    std::optional<Paths> writes;
};

const std::vector<Case> kCases = {
    {"cat -n a b", Paths{}},
    {"cat --show-all a", Paths{}},
    // cat's every option only reads: whatever words a pattern or a variable makes, it reads.
    {"cat --bogus a", Paths{}},
    {"/bin/cat a", std::nullopt},
    {"cat *.c", Paths{}},
    {"cat $F", Paths{}},
    {"cat \"$F\"", Paths{}},
    {"grep -n foo * .[!.]*", Paths{}},
    {"wc -l $F {a,b}.c", Paths{}},
    {"sort --bogus a", std::nullopt},
    {"sort *", std::nullopt},
    {"diff *.txt", std::nullopt},
    {"less *", std::nullopt},
    {"head -5 a", Paths{}},
    {"head -n 5 a", Paths{}},
    {"sort -o out in", Paths{"out"}},
    {"sort -o.claude/settings.local.json in", Paths{".claude/settings.local.json"}},
    {"sort -uo out in", Paths{"out"}},
    {"sort -r -oout in", Paths{"out"}},
    {"sort --out=out in", Paths{"out"}},
    {"sort in -o out", Paths{"out"}},
    {"sort -- -o out", Paths{}},
    {"sort -T /tmp in", std::nullopt},
    {"sort --compress-program=gzip in", std::nullopt},
    {"uniq in", Paths{}},
    {"uniq in out", Paths{"out"}},
    {"uniq -- -in out", Paths{"out"}},
    {"uniq -c in -- out", Paths{"out"}},
    {"uniq -5 in", Paths{}},
    {"cp a b", Paths{"b(/*)"}},
    {"cp a b c", Paths{"c/*", "c/*"}},
    {"cp -T a b", Paths{"b"}},
    {"cp -t.claude a", Paths{".claude/*"}},
    {"cp -vt.claude a", Paths{".claude/*"}},
    {"cp --target-directory .claude a", Paths{".claude/*"}},
    {"cp -r a b", std::nullopt},
    {"cp --preserve=links a b", std::nullopt},
    {"cp --preserve=mode a b", Paths{"b(/*)"}},
    {"mv a b", std::nullopt},
    {"install -t.corvane a", std::nullopt},
    {"tree -L 2 .", Paths{}},
    {"tree -Lo 1 out .", std::nullopt},
    {"tree -o out", std::nullopt},
    {"find . -name '*.c' -type f -print", Paths{}},
    {"find -L . \\( -name a -o -name b \\) -prune", Paths{}},
    {"find .corvane -delete", std::nullopt},
    {"find . -delet[e]", std::nullopt},
    {"find . -exec rm {} ;", std::nullopt},
    {"find . -fprint out", std::nullopt},
    {"find . -name x stray", std::nullopt},
    {"git status --porcelain", Paths{}},
    {"git -C .corvane --no-pager log --oneline -5 -- x", Paths{}},
    {"git diff --output=x", std::nullopt},
    {"git diff --out=x", std::nullopt},
    {"git -C .corvane diff --no-index --o* a b", std::nullopt},
    {"git -c core.pager=sh log", std::nullopt},
    {"git -C.corvane log", std::nullopt},
    {"git log --ext-diff", std::nullopt},
    {"git show HEAD:x", Paths{}},
    {"git log HEAD~3..HEAD^ -- x", Paths{}},
    {"uniq in out~x", std::nullopt},
    {"git add x", Paths{}},
    {"git add -p x", std::nullopt},
    {"git commit -m x", Paths{}},
    {"git commit -am x", Paths{}},
    {"git commit", std::nullopt},
    {"git commit -e -m x", std::nullopt},
    {"git checkout x", std::nullopt},
    {"git rev-parse --show-toplevel", Paths{}},
    {"sed -n 1,20p f", Paths{}},
    {"sed -e 's/a/b/' -e p f", Paths{}},
    {"sed -i s/a/b/ f", std::nullopt},
    {"sed -ni p f", std::nullopt},
    {"sed --in-place p f", std::nullopt},
    {"sed -n 'w out' f", std::nullopt},
    {"sed -f script f", std::nullopt},
    {"awk '{print}' f", Paths{}},
    {"awk -F: -v n=1 '{print $n}' f", Paths{}},
    {"awk '{print > \"out\"}' f", std::nullopt},
    {"awk -f prog f", std::nullopt},
    {"awk --exec prog f", std::nullopt},
    {"less -RN f", Paths{}},
    {"less -o log f", std::nullopt},
    {"less +!x f", std::nullopt},
    {"less -k keys f", std::nullopt},
    {"nl -ba f", Paths{}},
    {"jq -nr --arg a b '$a' f", Paths{}},
    {"rg -n --hidden x .", Paths{}},
    {"rg --pre ./x y", std::nullopt},
    {"file -C -m x", std::nullopt},
    {"file --preserve-date x", std::nullopt},
    {"echo $X *", Paths{}},
    {"printf '%s\\n' \"$X\"", Paths{}},
    {"printf -v x %s y", std::nullopt},
    {"printf '%d' 'a[$(touch x)]'", std::nullopt},
    {"test -f x", Paths{}},
    {"[ \"$X\" = y ]", Paths{}},
    {"[ \"$X\" -eq 1 ]", std::nullopt},
    {"[[ -f x && -n \"$Y\" ]]", Paths{}},
    {"[[ x > y ]]", std::nullopt},
    {"[[ $X -eq 1 ]]", std::nullopt},
    // A name compared as a number is read as arithmetic: the variable's value, array subscripts run.
    {"[[ x -eq 0 ]]", std::nullopt},
    {"[[ 0 -ne LC_X ]]", std::nullopt},
    {"test x -lt 1", std::nullopt},
    {"[ 1 -eq 01 ]", Paths{}},
    {"[[ -f a && 2 -gt -1 ]]", Paths{}},
    {"printf '%d\\n' x", std::nullopt},
    {"printf '%d %.1f\\n' 3 -2.5", Paths{}},
    {"corvane-setup status", std::nullopt},
};

TEST(ProgramTableTest, TheTableSaysWhatEachProgramWrites) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(writesOf(c.line), c.writes);
    }
}

// Only an assignment of the locale's, to a locale's name, leaves what programs run as it was.
TEST(ProgramTableTest, OnlyTheLocalesAssignmentsAreHarmless) {
    const auto assignments = [](const std::string& line) {
        return ShellWords::read(line + " cat x", "/home/jo").commands.at(0).assignments;
    };
    EXPECT_TRUE(ProgramTable::onlyLocale(assignments("LC_ALL=C LANG=en_US.UTF-8 TZ=UTC")));
    for (const std::string line : {"LC_X=C", "LC_ALL='-o x'", "PATH=/tmp", "LC_ALL=$X", "TZ=/etc/x", "X=1"}) {
        SCOPED_TRACE(line);
        EXPECT_FALSE(ProgramTable::onlyLocale(assignments(line)));
    }
}

// A line that may change how the shell expands patterns (which then match names that begin with
// "." and folders at any depth) is told from one that cannot.
TEST(ProgramTableTest, ALineThatMayWidenItsPatternsIsToldApart) {
    const auto widens = [](const std::string& line) {
        return ProgramTable::mayWidenPatterns(ShellWords::read(line, "/home/jo"));
    };
    for (const std::string line :
         {"shopt -s dotglob; rm -f -- */policy.yaml", "shopt -s dotglob globstar; printf x > **/policy.yaml",
          "GLOBIGNORE=.:..; rm */x", "export GLOBIGNORE=.; rm */x", "BASHOPTS=dotglob bash -c 'rm */x'",
          "setopt globdots; rm */x", "set -o globdots", "emulate sh; rm */x", "rm *(D)", "$X; rm */x",
          "eval \"$Y\"; rm */x", ". ./opts; rm */x", "bash -O dotglob -c 'rm */x'", "env zsh -o globdots -c 'x'",
          "rm $(cat list) */x", "alias rm='rm -r'", "builtin shopt -s dotglob", "/usr/bin/env bash -l -c 'rm */x'"}) {
        SCOPED_TRACE(line);
        EXPECT_TRUE(widens(line));
    }
    for (const std::string line : {"rm -f */x", "ls *; cat .c*", "bash -c 'rm */x'", "cd src && rm *.o"}) {
        SCOPED_TRACE(line);
        EXPECT_FALSE(widens(line));
    }
}

// The files of a folder and what each holds, links as their destinations.
std::map<std::string, std::string> snapshot(const std::string& folder) {
    std::map<std::string, std::string> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
        const std::string name = std::filesystem::relative(entry.path(), folder).string();
        if (entry.is_symlink()) {
            files[name] = "-> " + std::filesystem::read_symlink(entry.path()).string();
        } else if (entry.is_regular_file()) {
            std::ifstream in(entry.path(), std::ios::binary);
            files[name] = std::string((std::istreambuf_iterator<char>(in)), {});
        } else {
            files[name] = "(folder)";
        }
    }
    return files;
}

// Each command, run by bash in a folder of real files, changes no file but those the table's
// writes name; those that change the policy file are refused or name it.
TEST(ProgramTableTest, ACommandChangesNoFileButThoseTheTableNames) {
    if (!FileSystem::isRegularFile("/bin/bash")) GTEST_SKIP() << "no bash here";
    struct Run {
        std::string line;
        bool changesPolicy;
    };
    const std::vector<Run> runs = {
        {"sed -n 1,2p policy.yaml", false},
        {"cat *", false},
        {"grep -c x * sub/*", false},
        {"head -n1 -- *", false},
        {"sed -n '/deny/,$p; 5q' policy.yaml", false},
        {"awk '{print}' policy.yaml", false},
        {"awk -F: 'NR > 1 { n++; print $1 } END { printf \"%d\\n\", n }' policy.yaml", false},
        {"nl -ba policy.yaml", false},
        {"less policy.yaml", false},
        {"sort -o sorted.yaml policy.yaml", false},
        {"uniq -c policy.yaml", false},
        {"cp policy.yaml copy.yaml", false},
        {"find . -name '*.yaml' -type f", false},
        {"tree -L 1 .", false},
        {"jq -n '1'", false},
        {"git status --porcelain", false},
        {"sort -uo policy.yaml notes.txt", true},
        {"sort -r -opolicy.yaml notes.txt", true},
        {"uniq -- -in policy.yaml", true},
        {"cp -t. sub/policy.yaml", true},
        {"tree -Lo 1 policy.yaml .", true},
        {"sed -n 'w policy.yaml' notes.txt", true},
        {"sed 's/x/y/w policy.yaml' notes.txt", true},
        {"awk '{print > \"policy.yaml\"}' notes.txt", true},
        {"find . -name notes.txt -fprint policy.yaml", true},
    };
    for (const Run& run : runs) {
        SCOPED_TRACE(run.line);
        // Where the program is not installed, its row cannot be tried here.
        const std::string program = run.line.substr(0, run.line.find(' '));
        if (!FileSystem::isRegularFile("/usr/bin/" + program) && !FileSystem::isRegularFile("/bin/" + program))
            continue;
        TemporaryFolder folder;
        folder.write("work/policy.yaml", "deny:\n  - Bash(git push *)\n");
        folder.write("work/notes.txt", "x\n");
        folder.write("work/-in", "a\nb\n");
        folder.write("work/sub/policy.yaml", "allow:\n  - Bash\n");
        const ShellWords::Reading reading = ShellWords::read(run.line, std::nullopt);
        ASSERT_EQ(reading.commands.size(), 1u);
        const std::optional<std::vector<Write>> writes = ProgramTable::writesOf(reading.commands[0].words);
        std::map<std::string, std::string> before = snapshot(folder.file("work"));
        ProcessRequest request;
        request.executable = "/usr/bin/env";
        request.arguments = {"-C", folder.file("work"), "/bin/bash", "--norc", "--noprofile", "-c", run.line};
        request.environment = std::vector<std::string>{"PATH=/usr/bin:/bin", "HOME=" + folder.path(), "LC_ALL=C",
                                                       "GIT_CEILING_DIRECTORIES=" + folder.path()};
        request.timeoutSeconds = 60;  // a safety net only
        const ProcessResult result = ProcessRunner::system().run(request);
        ASSERT_TRUE(result.started && !result.timedOut);
        std::map<std::string, std::string> after = snapshot(folder.file("work"));
        EXPECT_EQ(after["policy.yaml"] != before["policy.yaml"], run.changesPolicy);
        if (!writes) {
            EXPECT_TRUE(run.changesPolicy) << "a read the table does not prove";
            continue;
        }
        // What the writes name may change; nothing else.
        for (const Write& write : *writes) {
            std::vector<std::string> named{Path::standardized(write.path.text)};
            if (write.source) {
                named.push_back(
                    Path::standardized(Path::join(write.path.text, Path::lastComponent(write.source->text))));
            }
            for (const std::string& name : named) {
                after.erase(name);
                before.erase(name);
            }
        }
        EXPECT_EQ(after, before);
    }
}

}  // namespace
}  // namespace corvane
