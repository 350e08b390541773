#include <gtest/gtest.h>

#include <string>

#include "Foundation/FileSystem.h"
#include "Policy/PolicyParser.h"
#include "Policy/Requests.h"
#include "Policy/TargetResolution.h"
#include "Support/TemporaryFolder.h"

namespace corvane {
namespace {

using Location = TargetResolution::Location;

// A cloned project beside files it must not reach, linked to them in every way a repository can.
class TargetResolutionTest : public ::testing::Test {
protected:
    TemporaryFolder folder;
    // The folder as the system names it once links are followed (the temporary folder itself
    // may lie below a linked folder on some hosts).
    std::string real = FileSystem::realPath(folder.path()).value();

    void SetUp() override {
        folder.write("outside/bashrc", "export X=1\n");
        folder.write("outside/etc/passwd", "root:x:0:0\n");
        FileSystem::createDirectories(folder.file("outside/ssh"));
        folder.write("work/app/src/main.c", "int main() {}\n");
        folder.link(folder.file("outside/bashrc"), "work/app/src/config");
        folder.link(folder.file("outside/etc"), "work/app/src/lib");
        folder.link("chain2", "work/app/src/chain1");
        folder.link("../../../outside/bashrc", "work/app/src/chain2");
        folder.link(folder.file("outside/ssh/authorized_keys"), "work/app/README.md");
        folder.link("loopB", "work/app/src/loopA");
        folder.link("loopA", "work/app/src/loopB");
        folder.link(folder.file("work"), "linked");
    }
};

TEST_F(TargetResolutionTest, LocatesWhereTheSystemWouldOpenThePath) {
    struct Case {
        std::string name;
        std::string path;  // inside the temporary folder
        Location expected;
    };
    const Case cases[] = {
        {"a plain file", "work/app/src/main.c", {real + "/work/app/src/main.c", false}},
        {"a file a Write would create", "work/app/src/new/deeper/x.c", {real + "/work/app/src/new/deeper/x.c", false}},
        {"dots and doubled slashes", "work/app/./src//main.c", {real + "/work/app/src/main.c", false}},
        {"a link to a file outside", "work/app/src/config", {real + "/outside/bashrc", true}},
        {"a link to a folder outside", "work/app/src/lib/passwd", {real + "/outside/etc/passwd", true}},
        {"a new file below a linked folder", "work/app/src/lib/new/x", {real + "/outside/etc/new/x", true}},
        {"a chain of relative links", "work/app/src/chain1", {real + "/outside/bashrc", true}},
        {"a dangling link", "work/app/README.md", {real + "/outside/ssh/authorized_keys", true}},
        {"a link above", "linked/app/src/main.c", {real + "/work/app/src/main.c", true}},
        // The system climbs out of the link's destination, not out of the folder holding the link.
        {"a parent step after a linked folder", "work/app/src/lib/../main.c", {real + "/outside/main.c", true}},
        // A Write creates "nothere" on its way, then opens the link beside it.
        {"a parent step out of a missing folder", "work/app/src/nothere/../config", {real + "/outside/bashrc", true}},
        {"a loop", "work/app/src/loopA", {std::nullopt, true}},
        {"a path through a loop", "work/app/src/loopA/x", {std::nullopt, true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(TargetResolution::locate(folder.file(c.path)), c.expected);
    }
}

// However long the path, below the first missing folder its steps are taken as written, and a
// ".." that climbs back out of them lands on examined ground again.
TEST_F(TargetResolutionTest, AVeryLongPathBelowAMissingFolderIsTakenAsWritten) {
    std::string steps;
    std::string back;
    while (steps.size() < 128 * 1024) {
        steps += "/ab";
        back += "/..";
    }
    const std::string missing = folder.file("work/app/src/new");
    EXPECT_EQ(TargetResolution::locate(missing + steps + "/x.c"),
              (Location{real + "/work/app/src/new" + steps + "/x.c", false}));
    EXPECT_EQ(TargetResolution::locate(missing + steps + back + "/../config"),
              (Location{real + "/outside/bashrc", true}));
}

TEST_F(TargetResolutionTest, WhatCannotBeToldMayRunThroughALink) {
    const Location unknown{std::nullopt, true};
    EXPECT_EQ(TargetResolution::locate("work/app/src/main.c"), unknown);
    EXPECT_EQ(TargetResolution::locate(""), unknown);
    EXPECT_EQ(TargetResolution::locate(folder.file("work/app/src/main.c") + std::string(1, '\0') + "/../config"),
              unknown);
    EXPECT_EQ(TargetResolution::locate("/"), (Location{"/", false}));
}

// /dev/stdin, /dev/fd/N and /proc/self/… name what the process that opens them has open: where
// they lead for this process says nothing of where they lead for another.
TEST_F(TargetResolutionTest, APathThroughAProcesssOwnDescriptorsCannotBeTold) {
    folder.link("/dev/stdin", "work/app/src/input");
    folder.link("/proc/self/cwd", "work/app/src/here");
    for (const std::string& path : {std::string("/dev/stdin"), std::string("/dev/fd/0"), std::string("/dev/stderr"),
                                    std::string("/proc/self/cwd/x"), std::string("/proc"),
                                    folder.file("work/app/src/input"), folder.file("work/app/src/here/x")}) {
        SCOPED_TRACE(path);
        EXPECT_EQ(TargetResolution::locate(path), (Location{std::nullopt, true}));
    }
    EXPECT_EQ(TargetResolution::locate("/dev/null"), (Location{"/dev/null", false}));
    EXPECT_TRUE(TargetResolution::namesAProcesssOwn("/dev/fd"));
    EXPECT_FALSE(TargetResolution::namesAProcesssOwn("/dev/fdx"));
    EXPECT_FALSE(TargetResolution::namesAProcesssOwn("/procs/x"));
}

TEST_F(TargetResolutionTest, FollowsABoundedNumberOfLinks) {
    // c0 -> c1 -> … -> c<n-1> -> the file: opening c0 follows n links.
    const auto chain = [&](int count) {
        const std::string name = "links" + std::to_string(count);
        folder.write(name + "/file", "x");
        for (int i = 0; i < count; ++i) {
            const std::string next = i + 1 == count ? "file" : "c" + std::to_string(i + 1);
            folder.link(next, name + "/c" + std::to_string(i));
        }
        return TargetResolution::locate(folder.file(name + "/c0"));
    };
    EXPECT_EQ(chain(TargetResolution::maxLinks),
              (Location{real + "/links" + std::to_string(TargetResolution::maxLinks) + "/file", true}));
    EXPECT_EQ(chain(TargetResolution::maxLinks + 1), (Location{std::nullopt, true}));
}

TEST_F(TargetResolutionTest, ResolvesThePatternsLeadingFolder) {
    FileSystem::createDirectories(folder.file("we*rd"));
    folder.link(folder.file("we*rd"), "weird");
    const PolicyRule::PathContext context{folder.file("linked/app"), folder.file("linked")};
    struct Case {
        std::string name;
        std::string pattern;
        std::string expected;  // the pattern itself when nothing changes
    };
    const Case cases[] = {
        {"a linked folder above", folder.file("linked/app/src/*"), real + "/work/app/src/*"},
        {"the folder is cut at a slash", folder.file("linked/app/src/ma*.c"), real + "/work/app/src/ma*.c"},
        {"a rule without glob keeps its last name", folder.file("linked/app/src/config"),
         real + "/work/app/src/config"},
        {"an escaped glob character is part of the folder", folder.file("linked/a\\[1\\]/x"), real + "/work/a\\[1]/x"},
        {"glob characters of the real folder are quoted", folder.file("weird/*"), real + "/we\\*rd/*"},
        {"a home folder", "~/app/*", real + "/work/app/*"},
        {"a relative folder", "src/*.c", real + "/work/app/src/*.c"},
        {"no folder before the glob", "*.md", "*.md"},
        {"only the root", "/*", "/*"},
        {"a glob in the first name", "/w*/app/*", "/w*/app/*"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(TargetResolution::resolvedPattern(c.pattern, context).value_or(c.pattern), c.expected);
    }
    // Without the folders a relative or "~" pattern leads nowhere known.
    EXPECT_EQ(TargetResolution::resolvedPattern("src/*", {}), std::nullopt);
    EXPECT_EQ(TargetResolution::resolvedPattern("~/app/*", {}), std::nullopt);
}

TEST_F(TargetResolutionTest, OnlyPathTargetsAreResolved) {
    const Policy policy = PolicyParser::parse("allow:\n  - Edit(" + folder.file("linked/app/src/*") + ")\n");
    const PolicyRule::PathContext context{folder.file("work/app"), std::nullopt};
    EXPECT_FALSE(
        TargetResolution::of(testsupport::bash("cat src/config"), policy.allow, policy.deny, context).has_value());
    EXPECT_FALSE(
        TargetResolution::of(testsupport::request("Voice.openFile", "src/config"), policy.allow, policy.deny, context)
            .has_value());
    EXPECT_FALSE(TargetResolution::of(testsupport::bare("Edit"), policy.allow, policy.deny, context).has_value());

    const std::optional<TargetResolution> edit =
        TargetResolution::of(testsupport::request("Edit", "src/lib/../config"), policy.allow, policy.deny, context);
    ASSERT_TRUE(edit.has_value());
    // The path as the system opens it, and tidied first as some tools do.
    EXPECT_EQ(edit->realTargets, (std::vector<std::string>{real + "/outside/config", real + "/outside/bashrc"}));
    EXPECT_TRUE(edit->told);
    EXPECT_TRUE(edit->throughLink);
    ASSERT_EQ(edit->resolvedPatterns.size(), 1u);
    EXPECT_EQ(edit->resolvedPatterns.begin()->second, real + "/work/app/src/*");

    const std::optional<TargetResolution> unplaced =
        TargetResolution::of(testsupport::request("Edit", "src/main.c"), policy.allow, policy.deny, {});
    ASSERT_TRUE(unplaced.has_value());
    EXPECT_FALSE(unplaced->told);
    EXPECT_TRUE(unplaced->throughLink);
}

}  // namespace
}  // namespace corvane
