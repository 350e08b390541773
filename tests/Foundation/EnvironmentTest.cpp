/*
 * Checks two sources of environment variables: the map-backed MapEnvironment that tests fill and
 * change, and Environment::process(), which reads the live process environment and the real user's
 * password entry. Both must tell a variable set to an empty string from one not set at all, while
 * nonEmpty folds the empty case into nothing.
 */
#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

#include <cstdlib>

#include "Foundation/Environment.h"

namespace corvane {
namespace {

TEST(EnvironmentTest, MapEnvironmentTellsSetEmptyAndUnsetApart) {
    MapEnvironment environment{{"HOME", "/home/dev"}, {"CORVANE_POLICY_HOME", ""}};
    EXPECT_EQ(environment.get("HOME"), "/home/dev");
    EXPECT_EQ(environment.get("CORVANE_POLICY_HOME"), "");
    EXPECT_EQ(environment.get("CORVANE_STATE_HOME"), std::nullopt);
    // Lookup is case-sensitive, so "home" does not find "HOME".
    EXPECT_EQ(environment.get("home"), std::nullopt);

    EXPECT_EQ(nonEmpty(environment, "HOME"), "/home/dev");
    EXPECT_EQ(nonEmpty(environment, "CORVANE_POLICY_HOME"), std::nullopt);
    EXPECT_EQ(nonEmpty(environment, "CORVANE_STATE_HOME"), std::nullopt);

    environment.set("CORVANE_STATE_HOME", "/tmp/state");
    environment.set("HOME", "/home/other");
    environment.unset("CORVANE_POLICY_HOME");
    // Unsetting a name that was never set must pass without error.
    environment.unset("NEVER_SET");
    EXPECT_EQ(environment.get("CORVANE_STATE_HOME"), "/tmp/state");
    EXPECT_EQ(environment.get("HOME"), "/home/other");
    EXPECT_EQ(environment.get("CORVANE_POLICY_HOME"), std::nullopt);
}

TEST(EnvironmentTest, MapEnvironmentHasNoUserDatabaseHomeUnlessGiven) {
    MapEnvironment environment;
    EXPECT_EQ(environment.userDatabaseHome(), std::nullopt);
    environment.setUserDatabaseHome("/var/home/dev");
    EXPECT_EQ(environment.userDatabaseHome(), "/var/home/dev");
}

TEST(EnvironmentTest, ProcessEnvironmentReadsTheLiveEnvironment) {
    const char* name = "CORVANE_ENVIRONMENT_TEST_PROBE";
    const Environment& environment = Environment::process();
    ::unsetenv(name);
    EXPECT_EQ(environment.get(name), std::nullopt);
    ::setenv(name, "", 1);
    EXPECT_EQ(environment.get(name), "");
    ::setenv(name, "value with spaces/and → arrows", 1);
    EXPECT_EQ(environment.get(name), "value with spaces/and → arrows");
    ::unsetenv(name);
    // Names that cannot be environment variables, the empty name and one holding '=', give nothing
    // rather than an error.
    EXPECT_EQ(environment.get(""), std::nullopt);
    EXPECT_EQ(environment.get("A=B"), std::nullopt);
}

TEST(EnvironmentTest, ProcessUserDatabaseHomeIsThePasswordEntryOfTheRealUser) {
    const passwd* entry = ::getpwuid(::getuid());
    // The expectation mirrors getpwuid for the real user id: no entry, no home field or an empty
    // home all mean nothing.
    if (entry == nullptr || entry->pw_dir == nullptr || entry->pw_dir[0] == '\0') {
        EXPECT_EQ(Environment::process().userDatabaseHome(), std::nullopt);
    } else {
        EXPECT_EQ(Environment::process().userDatabaseHome(), std::string(entry->pw_dir));
    }
}

}  // namespace
}  // namespace corvane
