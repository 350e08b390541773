/*
 * Checks ProcessGroup::owner, which sorts a process into a kind (app, program, simulator or
 * system) and a group name from its executable path and process name, applying fixed rules in a
 * set order. The remaining cases cover the helpers owner relies on (isVersion, outermostApp,
 * programName), equality and hashing that ignore the bundle path, the "kind:name" key, renamed,
 * and the Kind string round-trip.
 */
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>

#include "System/ProcessGroup.h"

namespace corvane {
namespace {

using Kind = ProcessGroup::Kind;

// One owner call per row: the optional path and process name, then the expected kind, group name
// and bundle path (set only for apps).
struct OwnerCase {
    std::optional<std::string> path;
    std::string name;
    Kind kind;
    std::string groupName;
    std::optional<std::string> bundlePath;
};

// The order the cases show: the launchd_sim name first, then simulator markers, then Spotlight,
// then Virtualization, then the outermost .app, then the program name. Markers are case-sensitive
// and need a component after them: "/opt/iOS.simruntime" and a bare "/Applications/Spotlight.app"
// do not match. ".APP" is not a bundle, a bare ".app" is skipped, and doubled slashes collapse.
TEST(ProcessGroupTest, OwnerTakesTheFirstRuleThatApplies) {
    const OwnerCase cases[] = {
        // No usable path: the process name, else "?".
        {std::nullopt, "", Kind::program, "?", std::nullopt},
        {std::nullopt, "zsh", Kind::program, "zsh", std::nullopt},
        {"bin/tool", "tool", Kind::program, "tool", std::nullopt},
        {"", "", Kind::program, "?", std::nullopt},
        // The simulator's process name wins over any path.
        {"/Applications/Editor.app/Contents/MacOS/Editor", "launchd_sim", Kind::simulator, "Simulator", std::nullopt},
        {std::nullopt, "launchd_sim", Kind::simulator, "Simulator", std::nullopt},
        // Markers, in order, and before any enclosing bundle.
        {"/Library/Developer/CoreSimulator/Volumes/iOS.simruntime/x/backboardd", "backboardd", Kind::simulator,
         "Simulator", std::nullopt},
        {"/Applications/Tools.app/Contents/Applications/Simulator.app/Contents/MacOS/Simulator", "Simulator",
         Kind::simulator, "Simulator", std::nullopt},
        {"/System/Library/Frameworks/CoreSpotlight.framework/corespotlightd", "corespotlightd", Kind::system,
         "Spotlight", std::nullopt},
        {"/System/Library/Frameworks/Metadata.framework/Versions/A/Support/mds_stores", "mds_stores", Kind::system,
         "Spotlight", std::nullopt},
        {"/Sim/CoreSimulator.framework/Metadata.framework/x", "x", Kind::simulator, "Simulator", std::nullopt},
        {"/System/Library/Frameworks/Virtualization.framework/XPCServices/VM.xpc/VM", "VM", Kind::system,
         "Virtual machines", std::nullopt},
        {"/system/library/frameworks/virtualization.framework/vm", "vm", Kind::program, "vm", std::nullopt},
        {"/Virtualization.framework/x/Spotlight.app/y", "y", Kind::system, "Spotlight", std::nullopt},
        {"/Metadata.framework/a/Library/Developer/CoreSimulator/b", "b", Kind::simulator, "Simulator", std::nullopt},
        {"/.simruntime/x", "x", Kind::simulator, "Simulator", std::nullopt},
        {"/opt/iOS.simruntime", "iOS.simruntime", Kind::program, "iOS.simruntime", std::nullopt},
        {"/Applications/Spotlight.app", "Spotlight", Kind::app, "Spotlight", "/Applications/Spotlight.app"},
        {"/Applications/Simulator.app.bak/Simulator", "Simulator", Kind::program, "Simulator", std::nullopt},
        // Applications: the outermost bundle.
        {"/Applications/Outer.app/Contents/Library/Inner.app/Contents/MacOS/Inner", "Inner", Kind::app, "Outer",
         "/Applications/Outer.app"},
        {"//Applications//Outer.app/x", "x", Kind::app, "Outer", "/Applications/Outer.app"},
        {"/Applications/.app/Contents/Real.app/bin", "bin", Kind::app, "Real", "/Applications/.app/Contents/Real.app"},
        {"/Applications/Lower.APP/x", "x", Kind::program, "x", std::nullopt},
        // Programs: the last component, or the folder that holds the versions.
        {"/usr/bin/git", "git", Kind::program, "git", std::nullopt},
        {"/opt/tool/versions/2.0/", "2.0", Kind::program, "tool", std::nullopt},
        {"/x/bin/v1.0-beta", "v1.0-beta", Kind::program, "x", std::nullopt},
        {"/1.0/2.0", "2.0", Kind::program, "2.0", std::nullopt},
        {"/Users/me/.nvm/Versions/node/v20.1.0/BIN/1.2", "node", Kind::program, "node", std::nullopt},
        {"/", "launchd", Kind::program, "launchd", std::nullopt},
        {"///", "", Kind::program, "?", std::nullopt},
    };
    // Failures are labelled with the path (or "(no path)") and the process name.
    for (const OwnerCase& c : cases) {
        SCOPED_TRACE(c.path.value_or("(no path)") + " / " + c.name);
        const ProcessGroup group = ProcessGroup::owner(c.path, c.name);
        EXPECT_EQ(group.kind, c.kind);
        EXPECT_EQ(group.name, c.groupName);
        EXPECT_EQ(group.bundlePath, c.bundlePath);
    }
}

// The cases show the form: an optional single v or V, then ASCII digits, a dot, more digits and
// dots, and optionally a "-" or "+" suffix. "10" fails without a dot, "1.2a" fails on the letter,
// and Arabic-Indic digits are rejected.
TEST(ProcessGroupTest, VersionsAreDigitsWithADotAfterAnOptionalV) {
    const std::pair<std::string, bool> cases[] = {
        {"1.2.3", true}, {"v2.0", true},   {"V3.1", true}, {"2.0-rc1", true}, {"1.0+build5", true}, {"1.", true},
        {"10", false},   {"v", false},     {".5", false},  {"1.x", false},    {"-1.0", false},      {"1.2a", false},
        {"", false},     {"vv1.0", false}, {"1.0-", true}, {"+1.0", false},   {"٣.٤", false},
    };
    for (const auto& [component, expected] : cases) {
        SCOPED_TRACE(component);
        EXPECT_EQ(ProcessGroup::isVersion(component), expected);
    }
}

// A relative path is anchored with a leading "/" in the bundle path. programName walks back past
// version components and case-insensitive "current", so "/opt/Current/1.0/CURRENT/2.0" yields
// "opt". An empty path or one made only of slashes gives nullopt.
TEST(ProcessGroupTest, OutermostAppAndProgramNameOnTheirOwn) {
    EXPECT_EQ(ProcessGroup::outermostApp("/A.app/B.app"), (ProcessGroup::AppBundle{"A", "/A.app"}));
    EXPECT_EQ(ProcessGroup::outermostApp("relative/My Tool.app/x"),
              (ProcessGroup::AppBundle{"My Tool", "/relative/My Tool.app"}));
    EXPECT_EQ(ProcessGroup::outermostApp("/.app/x"), std::nullopt);
    EXPECT_EQ(ProcessGroup::outermostApp(""), std::nullopt);
    EXPECT_EQ(ProcessGroup::programName(""), std::nullopt);
    EXPECT_EQ(ProcessGroup::programName("//"), std::nullopt);
    EXPECT_EQ(ProcessGroup::programName("tool"), "tool");
    EXPECT_EQ(ProcessGroup::programName("/opt/Current/1.0/CURRENT/2.0"), "opt");
}

// Only kind and name take part in equality and hashing. So the same app installed in two places
// counts as one group, while a program with that name stays separate.
TEST(ProcessGroupTest, EqualityAndHashIgnoreTheBundlePath) {
    const ProcessGroup first{Kind::app, "Editor", "/Applications/Editor.app"};
    const ProcessGroup second{Kind::app, "Editor", "/Users/me/Applications/Editor.app"};
    const ProcessGroup program{Kind::program, "Editor", std::nullopt};
    EXPECT_EQ(first, second);
    EXPECT_EQ(std::hash<ProcessGroup>{}(first), std::hash<ProcessGroup>{}(second));
    EXPECT_NE(first, program);

    // Both keys land in one entry whose value is 1 + 2 = 3.
    PerGroup seconds;
    seconds[first] += 1;
    seconds[second] += 2;
    ASSERT_EQ(seconds.size(), 1u);
    EXPECT_EQ(seconds.begin()->first.bundlePath, "/Applications/Editor.app");  // the first one inserted
    EXPECT_EQ(seconds.begin()->second, 3);
}

// key() and description() are both "kind:name" with the lowercase kind. renamed keeps the kind and
// bundle path and changes only the name, so the key changes. Renaming to the same name gives an
// equal group. Kind parsing is case-sensitive, and empty input fails.
TEST(ProcessGroupTest, KeysRenamingAndRawValues) {
    EXPECT_EQ(ProcessGroup::spotlight().key(), "system:Spotlight");
    EXPECT_EQ(ProcessGroup::spotlight().description(), "system:Spotlight");
    EXPECT_EQ(ProcessGroup::simulator().key(), "simulator:Simulator");
    EXPECT_EQ(ProcessGroup::virtualMachines().key(), "system:Virtual machines");

    const ProcessGroup editor{Kind::app, "Editor", "/Applications/Editor.app"};
    const ProcessGroup renamed = editor.renamed("Editor Helper");
    EXPECT_EQ(renamed.kind, Kind::app);
    EXPECT_EQ(renamed.bundlePath, editor.bundlePath);
    EXPECT_EQ(renamed.key(), "app:Editor Helper");
    EXPECT_NE(renamed, editor);
    EXPECT_EQ(editor.renamed("Editor"), editor);

    for (Kind kind : {Kind::app, Kind::program, Kind::simulator, Kind::system}) {
        EXPECT_EQ(fromString<Kind>(toString(kind)), kind);
    }
    EXPECT_EQ(fromString<Kind>("App"), std::nullopt);
    EXPECT_EQ(fromString<Kind>(""), std::nullopt);
}

}  // namespace
}  // namespace corvane
