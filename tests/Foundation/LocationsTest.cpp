/*
 * Checks how Locations derives the home, application-support and state folders from a
 * MapEnvironment, which holds variables plus an optional user-database home. The table covers
 * precedence among HOME, the user database, XDG_DATA_HOME and CORVANE_STATE_HOME. The later tests
 * cover stateFile joining names onto the state folder, and folderFromVariable treating any set
 * value, even an empty one, as present.
 */
#include <gtest/gtest.h>

#include "Foundation/Locations.h"
#include "Foundation/Path.h"

namespace corvane {
namespace {

// home is nullopt when neither HOME nor the user database gives a folder.
struct LocationCase {
    const char* name;
    MapEnvironment environment;
    std::optional<std::string> home;
    std::string applicationSupport;
    std::string stateFolder;
};

TEST(LocationsTest, HomeApplicationSupportAndStateFolder) {
    // Takes the environment by value and returns the modified copy, so rows with a database home
    // can be built inline.
    auto withDatabase = [](MapEnvironment environment, std::string home) {
        environment.setUserDatabaseHome(std::move(home));
        return environment;
    };
    // A non-empty HOME wins; when HOME is empty or unset, the user database home is used, and with
    // neither, the support folder is relative. XDG_DATA_HOME counts only when absolute, even
    // without a home. CORVANE_STATE_HOME replaces the whole state folder, kept as given even when
    // empty or relative. A trailing slash stays in home but is not doubled in derived paths.
    const LocationCase cases[] = {
        {"HOME names the home folder", MapEnvironment{{"HOME", "/home/dev"}}, "/home/dev", "/home/dev/.local/share",
         "/home/dev/.local/share/Corvane"},
        {"HOME wins over the user database", withDatabase(MapEnvironment{{"HOME", "/home/dev"}}, "/var/db/dev"),
         "/home/dev", "/home/dev/.local/share", "/home/dev/.local/share/Corvane"},
        {"empty HOME falls back to the user database", withDatabase(MapEnvironment{{"HOME", ""}}, "/var/db/dev"),
         "/var/db/dev", "/var/db/dev/.local/share", "/var/db/dev/.local/share/Corvane"},
        {"unset HOME falls back to the user database", withDatabase(MapEnvironment{}, "/var/db/dev"), "/var/db/dev",
         "/var/db/dev/.local/share", "/var/db/dev/.local/share/Corvane"},
        {"HOME with a trailing slash", MapEnvironment{{"HOME", "/home/dev/"}}, "/home/dev/", "/home/dev/.local/share",
         "/home/dev/.local/share/Corvane"},
        {"no home at all", MapEnvironment{{"HOME", ""}}, std::nullopt, "Library/Application Support",
         "Library/Application Support/Corvane"},
        {"absolute XDG_DATA_HOME", MapEnvironment{{"HOME", "/home/dev"}, {"XDG_DATA_HOME", "/data/xdg"}}, "/home/dev",
         "/data/xdg", "/data/xdg/Corvane"},
        {"absolute XDG_DATA_HOME without any home", MapEnvironment{{"XDG_DATA_HOME", "/data/xdg"}}, std::nullopt,
         "/data/xdg", "/data/xdg/Corvane"},
        {"relative XDG_DATA_HOME is ignored", MapEnvironment{{"HOME", "/home/dev"}, {"XDG_DATA_HOME", "data/xdg"}},
         "/home/dev", "/home/dev/.local/share", "/home/dev/.local/share/Corvane"},
        {"empty XDG_DATA_HOME is ignored", MapEnvironment{{"HOME", "/home/dev"}, {"XDG_DATA_HOME", ""}}, "/home/dev",
         "/home/dev/.local/share", "/home/dev/.local/share/Corvane"},
        {"CORVANE_STATE_HOME names the state folder itself",
         MapEnvironment{{"HOME", "/home/dev"}, {"CORVANE_STATE_HOME", "/tmp/state"}}, "/home/dev",
         "/home/dev/.local/share", "/tmp/state"},
        {"empty CORVANE_STATE_HOME is the current folder",
         MapEnvironment{{"HOME", "/home/dev"}, {"CORVANE_STATE_HOME", ""}}, "/home/dev", "/home/dev/.local/share", ""},
        {"relative CORVANE_STATE_HOME is kept relative",
         MapEnvironment{{"HOME", "/home/dev"}, {"CORVANE_STATE_HOME", "state"}}, "/home/dev", "/home/dev/.local/share",
         "state"},
        {"CORVANE_POLICY_HOME and CORVANE_WORKSPACE do not move the state folder",
         MapEnvironment{{"HOME", "/home/dev"}, {"CORVANE_POLICY_HOME", "/p"}, {"CORVANE_WORKSPACE", "/w"}}, "/home/dev",
         "/home/dev/.local/share", "/home/dev/.local/share/Corvane"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Locations::homeFolder(c.environment), c.home);
        EXPECT_EQ(Locations::applicationSupportFolder(c.environment), c.applicationSupport);
        EXPECT_EQ(Locations::stateFolder(c.environment), c.stateFolder);
    }
}

// A trailing slash on the state folder is not doubled when a name is joined, and an empty state
// folder leaves the bare file name.
TEST(LocationsTest, StateFilesSitDirectlyInTheStateFolder) {
    MapEnvironment environment{{"HOME", "/home/dev"}};
    EXPECT_EQ(Locations::stateFile(environment, "gates.json"), "/home/dev/.local/share/Corvane/gates.json");

    environment.set("CORVANE_STATE_HOME", "/tmp/state/");
    EXPECT_EQ(Locations::stateFile(environment, "sessions.json"), "/tmp/state/sessions.json");

    // An empty value counts from the current folder.
    environment.set("CORVANE_STATE_HOME", "");
    EXPECT_EQ(Locations::stateFile(environment, "usage.json"), "usage.json");
}

// A set but empty variable returns "" rather than nullopt, and joining "" with a name yields the
// name alone. Only unset gives nullopt.
TEST(LocationsTest, FolderFromVariableCountsAnyValueThatIsSet) {
    MapEnvironment environment{{"CORVANE_POLICY_HOME", ""}};
    EXPECT_EQ(Locations::folderFromVariable(environment, "CORVANE_POLICY_HOME"), "");
    EXPECT_EQ(Path::join(*Locations::folderFromVariable(environment, "CORVANE_POLICY_HOME"), "policy.yaml"),
              "policy.yaml");
    environment.set("CORVANE_POLICY_HOME", "/etc/corvane");
    EXPECT_EQ(Locations::folderFromVariable(environment, "CORVANE_POLICY_HOME"), "/etc/corvane");
    environment.unset("CORVANE_POLICY_HOME");
    EXPECT_EQ(Locations::folderFromVariable(environment, "CORVANE_POLICY_HOME"), std::nullopt);
}

}  // namespace
}  // namespace corvane
