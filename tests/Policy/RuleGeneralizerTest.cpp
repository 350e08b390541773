#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Policy/PolicyRule.h"
#include "Policy/Requests.h"
#include "Policy/RuleGeneralizer.h"

namespace corvane {
namespace {

using testsupport::bare;
using testsupport::bash;
using testsupport::request;

struct Case {
    std::string name;
    PermissionRequest request;
    std::vector<RuleCandidate> expected;
};

void expectCandidates(const Case& c) {
    SCOPED_TRACE(c.name);
    const std::vector<RuleCandidate> candidates = RuleGeneralizer::candidates(c.request);
    EXPECT_EQ(candidates, c.expected);
    EXPECT_EQ(RuleGeneralizer::recommended(c.request), c.expected.size() >= 2 ? c.expected[1] : c.expected[0]);
}

TEST(RuleGeneralizerTest, ShellCommandsOfferTheirLeadingWords) {
    const Case cases[] = {
        {"three words",
         bash("git diff --stat"),
         {{"Bash(git diff --stat)", "Only this exact command", true},
          {"Bash(git diff *)", "Any `git diff` command", false},
          {"Bash(git *)", "Any `git` command", false}}},
        {"white space collapsed",
         bash("  npm\trun   build  "),
         {{"Bash(npm run build)", "Only this exact command", true},
          {"Bash(npm run *)", "Any `npm run` command", false},
          {"Bash(npm *)", "Any `npm` command", false}}},
        {"second word is an option",
         bash("ls -la src"),
         {{"Bash(ls -la src)", "Only this exact command", true}, {"Bash(ls *)", "Any `ls` command", false}}},
        {"first word is an option", bash("-v tool"), {{"Bash(-v tool)", "Only this exact command", true}}},
        {"one word", bash("make"), {{"Bash(make)", "Only this exact command", true}}},
    };
    for (const Case& c : cases) expectCandidates(c);
}

TEST(RuleGeneralizerTest, AVeryLongCommandKeepsOnlyItsLongestPrefixes) {
    // Ten thousand words: every prefix repeats the command, so offering all of them would take
    // hundreds of megabytes.
    std::string command = "git add";
    for (int n = 0; n < 10'000; ++n) command += " f" + std::to_string(n);
    const std::vector<RuleCandidate> candidates = RuleGeneralizer::candidates(bash(command));
    ASSERT_EQ(candidates.size(), 1 + RuleGeneralizer::maximumCommandPrefixes);
    // Still the prefixes a shorter list would start with, longest first.
    const std::string longest = command.substr(0, command.rfind(' '));
    EXPECT_EQ(candidates[1].text, "Bash(" + longest + " *)");
    EXPECT_EQ(RuleGeneralizer::recommended(bash(command)), candidates[1]);
    std::string shortest = longest;
    for (std::size_t n = 1; n < RuleGeneralizer::maximumCommandPrefixes; ++n) shortest.resize(shortest.rfind(' '));
    EXPECT_EQ(candidates.back(), (RuleCandidate{"Bash(" + shortest + " *)", "Any `" + shortest + "` command", false}));

    // A command just within the bound keeps every prefix, down to its first word.
    std::string words = "echo";
    for (std::size_t n = 0; n < RuleGeneralizer::maximumCommandPrefixes; ++n) words += " w";
    const std::vector<RuleCandidate> all = RuleGeneralizer::candidates(bash(words));
    ASSERT_EQ(all.size(), 1 + RuleGeneralizer::maximumCommandPrefixes);
    EXPECT_EQ(all.back().text, "Bash(echo *)");
}

TEST(RuleGeneralizerTest, CompoundCommandsAreOnlyOfferedExactly) {
    const std::string commands[] = {
        "git status | head",  "make && make install",     "make || true",
        "cd src; ls",         "echo hi > out.txt",        "sort < in.txt",
        "echo $(whoami) now", "echo `whoami` now",        "echo 'a | b' done",
        "sleep 5 & rm -r x",  "git status\nrm notes.txt",
    };
    for (const std::string& command : commands) {
        const PermissionRequest r = bash(command);
        const std::vector<RuleCandidate> expected{{PolicyRule::exactRuleText(r), "Only this exact command", true}};
        expectCandidates({command, r, expected});
    }
}

TEST(RuleGeneralizerTest, FilesOfferTheirFolderAndExtension) {
    const Case cases[] = {
        {"folder and extension",
         request("Edit", "/Users/ada/notch/Sources/App.swift"),
         {{"Edit(/Users/ada/notch/Sources/App.swift)", "Only this file", true},
          {"Edit(/Users/ada/notch/Sources/*)", "Any file in Sources/", false},
          {"Edit(*.swift)", "Any .swift file, anywhere", false}}},
        {"directly in the root",
         request("Read", "/notes.txt"),
         {{"Read(/notes.txt)", "Only this file", true}, {"Read(*.txt)", "Any .txt file, anywhere", false}}},
        {"no extension",
         request("Read", "/etc/hosts"),
         {{"Read(/etc/hosts)", "Only this file", true}, {"Read(/etc/*)", "Any file in etc/", false}}},
        {"dot-file has no extension",
         request("Read", "/home/ada/.bashrc"),
         {{"Read(/home/ada/.bashrc)", "Only this file", true}, {"Read(/home/ada/*)", "Any file in ada/", false}}},
        {"relative path", request("Read", "src/main.cpp"), {{"Read(src/main.cpp)", "Only this file", true}}},
    };
    for (const Case& c : cases) expectCandidates(c);
}

TEST(RuleGeneralizerTest, GlobCharactersAreQuotedSoNoCandidateReachesFurtherThanItSays) {
    const Case cases[] = {
        {"file",
         request("Edit", "/srv/[draft]/notes*.m?d"),
         {{"Edit(/srv/\\[draft]/notes\\*.m\\?d)", "Only this file", true},
          {"Edit(/srv/\\[draft]/*)", "Any file in [draft]/", false},
          {"Edit(*.m\\?d)", "Any .m?d file, anywhere", false}}},
        {"command",
         bash("rm *.log old"),
         {{"Bash(rm \\*.log old)", "Only this exact command", true},
          {"Bash(rm \\*.log *)", "Any `rm *.log` command", false},
          {"Bash(rm *)", "Any `rm` command", false}}},
        {"backslash",
         request("Read", "/a\\b/c.txt"),
         {{"Read(/a\\\\b/c.txt)", "Only this file", true},
          {"Read(/a\\\\b/*)", "Any file in a\\b/", false},
          {"Read(*.txt)", "Any .txt file, anywhere", false}}},
    };
    for (const Case& c : cases) expectCandidates(c);

    // The folder candidate covers the folder's own files, not those of a folder the glob would name.
    const RuleCandidate folder = RuleGeneralizer::candidates(request("Edit", "/srv/[draft]/a.md"))[1];
    const PolicyRule rule = PolicyRule::parse(folder.text);
    EXPECT_TRUE(rule.matches(request("Edit", "/srv/[draft]/b.md"), PolicyRule::Use::allow));
    EXPECT_FALSE(rule.matches(request("Edit", "/srv/d/b.md"), PolicyRule::Use::allow));
}

TEST(RuleGeneralizerTest, NoBroaderCandidateFailsToCoverItsOwnRequest) {
    // "Always allow" with one of these would add a rule that asks again for the very command or
    // file it was chosen for: a ".." step is covered only where a rule spells it out, and a
    // command spread over lines by any line break is never covered by an allow rule.
    const Case cases[] = {
        {"command with a parent step",
         bash("cat src/../README.md docs"),
         {{"Bash(cat src/../README.md docs)", "Only this exact command", true},
          {"Bash(cat src/../README.md *)", "Any `cat src/../README.md` command", false}}},
        {"option after a parent step",
         bash("ls /work/../etc -la"),
         {{"Bash(ls /work/../etc -la)", "Only this exact command", true},
          {"Bash(ls /work/../etc *)", "Any `ls /work/../etc` command", false}}},
        {"carriage return", bash("npm test\r--watch"), {{"Bash(npm test --watch)", "Only this exact command", true}}},
        {"line separator",
         bash("git status\u2028rm -rf build"),
         {{"Bash(git status rm -rf build)", "Only this exact command", true}}},
        {"file reached through a parent step",
         request("Edit", "/work/app/../shared/notes.txt"),
         {{"Edit(/work/app/../shared/notes.txt)", "Only this file", true},
          {"Edit(/work/app/../shared/*)", "Any file in shared/", false}}},
        {"folder's own parent",
         request("Read", "/work/app/src/.."),
         {{"Read(/work/app/src/..)", "Only this file", true}}},
    };
    for (const Case& c : cases) expectCandidates(c);
}

TEST(RuleGeneralizerTest, WithoutASubjectOnlyTheToolIsOffered) {
    const Case cases[] = {
        {"neither target nor command", bare("Read"), {{"Read", "Any use of Read", true}}},
        {"empty subject", request("Edit", " \t\n"), {{"Edit()", "Any use of Edit", true}}},
        {"MCP tool",
         bare("mcp__tracker__create_issue"),
         {{"mcp__tracker__create_issue", "Any use of Tracker: create issue", true}}},
    };
    for (const Case& c : cases) expectCandidates(c);
}

TEST(RuleGeneralizerTest, VoiceActionsUseTheirOwnExactSummary) {
    const Case cases[] = {
        {"clipboard, not a path",
         request("Voice.Clipboard", "com.apple.Safari"),
         {{"Voice.Clipboard(com.apple.Safari)", "Anything copied from this app", true}}},
        {"clipboard, a path",
         request("Voice.Clipboard", "/Applications/Notes.app"),
         {{"Voice.Clipboard(/Applications/Notes.app)", "Anything copied from this app", true},
          {"Voice.Clipboard(/Applications/*)", "Any file in Applications/", false},
          {"Voice.Clipboard(*.app)", "Any .app file, anywhere", false}}},
        {"unknown voice tool", request("Voice.Nothing", "x"), {{"Voice.Nothing(x)", "Only this file", true}}},
    };
    for (const Case& c : cases) expectCandidates(c);
}

}  // namespace
}  // namespace corvane
