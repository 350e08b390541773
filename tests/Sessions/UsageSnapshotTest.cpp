/*
 * Checks UsageSnapshot, which takes rate-limit windows from a status-line JSON object, stamps them
 * with a given capture time, and saves and loads them as a compact cache file. parse turns
 * rate_limits.five_hour and seven_day into RateLimitWindow values. save writes camelCase keys with
 * file mode 0600 and folder mode 0700, and load reads them back, giving nothing for anything
 * unusable. Other tests cover when a window has rolled over, save failures and the default cache
 * path.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "Foundation/FileSystem.h"
#include "Sessions/UsageSnapshot.h"
#include "Support/TemporaryFolder.h"

namespace corvane {
namespace {

// A fixed capture time passed to parse, so expected snapshots compare exactly.
const Date kNow = Date::fromMilliseconds(1'762'090'000'000);

std::optional<UsageSnapshot> parse(std::string_view json) { return UsageSnapshot::parse(json, kNow); }

// The expected values use Date::fromSeconds, showing that resets_at in the status line is in
// seconds.
TEST(UsageSnapshot, ParsesARealStatusLine) {
    const auto text = FileSystem::readFile(std::string(CORVANE_FIXTURES_DIR) + "/Integrations/statusline.json");
    ASSERT_TRUE(text.has_value());
    const auto snapshot = parse(*text);
    ASSERT_TRUE(snapshot.has_value());
    EXPECT_EQ(*snapshot, (UsageSnapshot{RateLimitWindow{37.5, Date::fromSeconds(1762092000)},
                                        RateLimitWindow{12.0, Date::fromSeconds(1762520400)}, kNow}));
}

// A window needs a numeric used_percentage, so a string, null, boolean or non-object window is
// dropped, and if neither window survives the result is nullopt. resets_at is optional, kept only
// when numeric and read as seconds, so 1.5 becomes 1500 ms. Percentages outside 0 to 100 are kept
// as given, and the input must be a single object with nothing after it.
TEST(UsageSnapshot, WindowsAndTheirFields) {
    struct Row {
        std::string json;
        std::optional<UsageSnapshot> expected;
    };
    const Row rows[] = {
        {R"({"model":{"id":"x"}})", std::nullopt},
        {R"({"rate_limits":{}})", std::nullopt},
        {R"({"rate_limits":[]})", std::nullopt},
        {R"({"rate_limits":null})", std::nullopt},
        {R"({"rate_limits":{"five_hour":{"used_percentage":"42"}}})", std::nullopt},
        {R"({"rate_limits":{"five_hour":{"used_percentage":null},"seven_day":{"resets_at":5}}})", std::nullopt},
        {R"({"rate_limits":{"five_hour":{"used_percentage":true}}})", std::nullopt},
        {R"({"rate_limits":{"five_hour":[1]}})", std::nullopt},
        {R"({"rate_limits":{"seven_day":{"used_percentage":12.5,"resets_at":1762520400}}})",
         UsageSnapshot{std::nullopt, RateLimitWindow{12.5, Date::fromMilliseconds(1762520400000)}, kNow}},
        {R"({"rate_limits":{"five_hour":{"used_percentage":42}}})",
         UsageSnapshot{RateLimitWindow{42.0, std::nullopt}, std::nullopt, kNow}},
        {R"({"rate_limits":{"five_hour":{"used_percentage":150.25,"resets_at":"soon"}}})",
         UsageSnapshot{RateLimitWindow{150.25, std::nullopt}, std::nullopt, kNow}},
        {R"({"rate_limits":{"five_hour":{"used_percentage":-3,"resets_at":1.5}}})",
         UsageSnapshot{RateLimitWindow{-3.0, Date::fromMilliseconds(1500)}, std::nullopt, kNow}},
        {R"({"rate_limits":{"five_hour":{"used_percentage":"x"},"seven_day":{"used_percentage":0}}})",
         UsageSnapshot{std::nullopt, RateLimitWindow{0.0, std::nullopt}, kNow}},
        {"not json", std::nullopt},
        {"", std::nullopt},
        {"42", std::nullopt},
        {R"([{"rate_limits":{"five_hour":{"used_percentage":1}}}])", std::nullopt},
        {R"({"rate_limits":{"five_hour":{"used_percentage":1}}} trailing)", std::nullopt},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.json);
        EXPECT_EQ(parse(row.json), row.expected);
    }
}

// A window rolls at its reset time or later, to the millisecond. A window without a reset time
// never rolls.
TEST(UsageSnapshot, HasRolledAtOrAfterTheReset) {
    const RateLimitWindow window{50, Date::fromSeconds(100)};
    EXPECT_FALSE(window.hasRolled(Date::fromSeconds(99.999)));
    EXPECT_TRUE(window.hasRolled(Date::fromSeconds(100)));
    EXPECT_TRUE(window.hasRolled(Date::fromSeconds(101)));
    const RateLimitWindow noReset{50, std::nullopt};
    EXPECT_FALSE(noReset.hasRolled(Date::fromSeconds(1e12)));
}

// Missing parent folders are created with mode 0700 and the file with 0600. The JSON has no spaces
// or newlines, leaves out an absent window entirely and stores dates as fractional milliseconds.
TEST(UsageSnapshot, SavedCacheIsPrivateAndReadsBack) {
    TemporaryFolder folder;
    const std::string path = folder.file("state/deeper/usage.json");
    const UsageSnapshot snapshot{std::nullopt, RateLimitWindow{12, Date::fromMilliseconds(1762520400000.5)},
                                 Date::fromMilliseconds(1762090000123.25)};
    snapshot.save(path);
    EXPECT_EQ(FileSystem::fileMode(path), mode_t{0600});
    EXPECT_EQ(FileSystem::fileMode(folder.file("state")), mode_t{0700});
    EXPECT_EQ(FileSystem::fileMode(folder.file("state/deeper")), mode_t{0700});

    const nlohmann::json written = nlohmann::json::parse(folder.read(path));
    EXPECT_FALSE(written.contains("fiveHour"));
    EXPECT_EQ(written["sevenDay"], (nlohmann::json{{"usedPercentage", 12.0}, {"resetsAt", 1762520400000.5}}));
    EXPECT_EQ(written["capturedAt"], 1762090000123.25);
    EXPECT_EQ(folder.read(path).find_first_of(" \n"), std::string::npos);
    // Loading the written file gives back an equal snapshot, fractional dates included.
    EXPECT_EQ(UsageSnapshot::load(path), snapshot);

    // Saving again replaces the file and keeps it private.
    const UsageSnapshot later{RateLimitWindow{1, std::nullopt}, std::nullopt, Date::fromMilliseconds(5)};
    later.save(path);
    EXPECT_EQ(UsageSnapshot::load(path), later);
    EXPECT_EQ(FileSystem::fileMode(path), mode_t{0600});
}

TEST(UsageSnapshot, StatusLineWithoutRateLimitsLeavesTheCacheAlone) {
    TemporaryFolder folder;
    const std::string path = folder.write("usage.json", R"({"capturedAt":1000})");
    const auto parsed = parse(R"({"model":{"display_name":"Opus"},"rate_limits":{}})");
    // An empty rate_limits parses to nullopt, so this guarded save never runs and the old cache
    // stays.
    if (parsed) parsed->save(path);
    EXPECT_EQ(folder.read(path), R"({"capturedAt":1000})");
}

// load needs a numeric capturedAt, and a window that is present needs usedPercentage, otherwise
// the whole cache is rejected rather than just that window. Unknown keys are ignored, and null for
// a window or for resetsAt means absent.
TEST(UsageSnapshot, LoadGivesNothingForAnUnusableCache) {
    TemporaryFolder folder;
    struct Row {
        std::string contents;
        std::optional<UsageSnapshot> expected;
    };
    const Row rows[] = {
        {"", std::nullopt},
        {"not json", std::nullopt},
        {R"({"fiveHour":{"usedPercentage":1}})", std::nullopt},
        {R"({"fiveHour":{"resetsAt":1},"capturedAt":1})", std::nullopt},
        {R"({"capturedAt":"1"})", std::nullopt},
        {R"({"capturedAt":1000,"extra":true})",
         UsageSnapshot{std::nullopt, std::nullopt, Date::fromMilliseconds(1000)}},
        {R"({"fiveHour":null,"sevenDay":{"usedPercentage":3,"resetsAt":null},"capturedAt":1000})",
         UsageSnapshot{std::nullopt, RateLimitWindow{3, std::nullopt}, Date::fromMilliseconds(1000)}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.contents);
        const std::string path = folder.write("usage.json", row.contents);
        EXPECT_EQ(UsageSnapshot::load(path), row.expected);
        // Every row also checks that loading leaves the file's bytes unchanged.
        EXPECT_EQ(folder.read(path), row.contents);
    }
    // A missing file and a folder path also give nullopt.
    EXPECT_EQ(UsageSnapshot::load(folder.file("missing.json")), std::nullopt);
    EXPECT_EQ(UsageSnapshot::load(folder.path()), std::nullopt);
}

TEST(UsageSnapshot, SaveFailureIsThrown) {
    TemporaryFolder folder;
    folder.write("blocker", "a file where a folder should be");
    const UsageSnapshot snapshot{RateLimitWindow{1, std::nullopt}, std::nullopt, Date{}};
    // A regular file where a folder is needed makes save throw SystemError.
    EXPECT_THROW(snapshot.save(folder.file("blocker/usage.json")), SystemError);
    // 1e308 seconds overflows to infinity when turned into milliseconds, so encoding throws
    // EncodeError and no cache file is created.
    const UsageSnapshot infinite{RateLimitWindow{1, Date::fromSeconds(1e308)}, std::nullopt, Date{}};
    EXPECT_THROW(infinite.save(folder.file("usage.json")), EncodeError);
    EXPECT_FALSE(folder.exists("usage.json"));
}

// CORVANE_STATE_HOME wins even when empty. Otherwise the Corvane folder goes under XDG_DATA_HOME,
// then under HOME/.local/share, and a relative Library/Application Support path is used when
// neither variable is set.
TEST(UsageSnapshot, DefaultCacheLocation) {
    MapEnvironment stateHome{{"CORVANE_STATE_HOME", "/var/state"}, {"HOME", "/home/ana"}};
    MapEnvironment emptyStateHome{{"CORVANE_STATE_HOME", ""}, {"HOME", "/home/ana"}};
    MapEnvironment home{{"HOME", "/home/ana"}};
    MapEnvironment dataHome{{"HOME", "/home/ana"}, {"XDG_DATA_HOME", "/data"}};
    MapEnvironment nothing;
    EXPECT_EQ(UsageSnapshot::defaultCachePath(stateHome), "/var/state/usage.json");
    EXPECT_EQ(UsageSnapshot::defaultCachePath(emptyStateHome), "usage.json");
    EXPECT_EQ(UsageSnapshot::defaultCachePath(home), "/home/ana/.local/share/Corvane/usage.json");
    EXPECT_EQ(UsageSnapshot::defaultCachePath(dataHome), "/data/Corvane/usage.json");
    EXPECT_EQ(UsageSnapshot::defaultCachePath(nothing), "Library/Application Support/Corvane/usage.json");
}

}  // namespace
}  // namespace corvane
