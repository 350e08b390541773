/*
 * Tests the per-app volume mix logic. It covers how an app's gain becomes a multiplier and decides
 * whether its audio must be tapped, and how live and idle apps are ordered, limited and merged for
 * display. It also checks how helper and system processes are classified, what happens to an
 * existing tap, and which display form is chosen. Every function takes plain values, and ordering
 * also takes a locale that decides how names collate.
 */
#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "Audio/AppMix.h"

namespace corvane {
namespace {

using Strings = std::vector<std::string>;

// Non-finite gains probe the clamp, and the table expects each of them, including negative
// infinity, to fall back to 1.0.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInfinity = std::numeric_limits<float>::infinity();

// Builds an app with a single pid of 1, since only the bundle ID and the name matter to the
// ordering tests.
AudibleApp app(std::string bundleID, std::string name) { return AudibleApp(std::move(bundleID), {1}, std::move(name)); }

// Reduces a list of apps to bundle IDs so that their order can be compared as strings.
Strings ids(const std::vector<AudibleApp>& apps) {
    Strings out;
    for (const auto& a : apps) out.push_back(a.bundleID);
    return out;
}

TEST(AudibleApp, ProcessIdentifiersSorted) {
    // The constructor sorts the pids, so the same pids given in a different order compare equal,
    // and id() returns the bundle ID.
    const AudibleApp music("com.apple.Music", {30, 10, 20}, "Music");
    EXPECT_EQ(music.pids, (std::vector<std::int32_t>{10, 20, 30}));
    EXPECT_EQ(music.id(), "com.apple.Music");
    EXPECT_EQ(music, AudibleApp("com.apple.Music", {20, 30, 10}, "Music"));
}

TEST(AppMix, Gains) {
    // The gain is clamped to 0..1, and the multiplier is the clamped gain, or 0 when muted. A tap
    // is needed when muted, or when the clamped gain falls about 0.001 below 1 in float
    // arithmetic: 0.998 needs one, but 0.9995 and 0.999f do not.
    const struct {
        float gain;
        bool muted;
        float clamped;
        bool needsTap;
        float multiplier;
    } cases[] = {
        {-0.5f, false, 0.0f, true, 0.0f},
        {1.7f, false, 1.0f, false, 1.0f},
        {kNaN, false, 1.0f, false, 1.0f},
        {kInfinity, false, 1.0f, false, 1.0f},
        {-kInfinity, false, 1.0f, false, 1.0f},
        {0.9995f, false, 0.9995f, false, 0.9995f},
        {0.998f, false, 0.998f, true, 0.998f},
        // In 32-bit floats 1 - 0.999f is just below 0.001f (in doubles 1 - 0.999 is just above it).
        {0.999f, false, 0.999f, false, 0.999f},
        {0.9989f, false, 0.9989f, true, 0.9989f},
        {1.0f, false, 1.0f, false, 1.0f},
        {0.0f, false, 0.0f, true, 0.0f},
        {0.5f, true, 0.5f, true, 0.0f},
        {1.0f, true, 1.0f, true, 0.0f},
        {kNaN, true, 1.0f, true, 0.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.gain << (c.muted ? " muted" : ""));
        EXPECT_EQ(AppMix::clamp(c.gain), c.clamped);
        EXPECT_EQ(AppMix::needsTap(c.gain, c.muted), c.needsTap);
        // EXPECT_EQ compares floats exactly, so the multiplier must equal the clamped gain bit for
        // bit.
        EXPECT_EQ(AppMix::multiplier(c.gain, c.muted), c.multiplier);
    }
}

// The app whose ID is the second argument comes first, and the rest sort by name ignoring case; an
// ID that matches no app changes nothing, and a limit of 0 shows every app.
TEST(AppMix, RowsOrderPlayingFirstThenNameIgnoringCase) {
    const std::vector<AudibleApp> apps = {app("com.b", "zoom"), app("com.a", "Arc"), app("com.c", "music"),
                                          app("com.d", "Zebra")};
    EXPECT_EQ(ids(AppMix::rows(apps, std::nullopt, 0, "en_US").shown), (Strings{"com.a", "com.c", "com.d", "com.b"}));
    EXPECT_EQ(ids(AppMix::rows(apps, "com.b", 0, "en_US").shown), (Strings{"com.b", "com.a", "com.c", "com.d"}));
    EXPECT_EQ(ids(AppMix::rows(apps, "com.none", 0, "en_US").shown), (Strings{"com.a", "com.c", "com.d", "com.b"}));
}

TEST(AppMix, RowsTieBreaksAndLocale) {
    // Names equal but for case fall back to the bundle identifier; equal identifiers keep their order.
    const std::vector<AudibleApp> twins = {app("com.z", "Slack"), app("com.y", "slack"), app("com.y", "SLACK")};
    const auto ordered = AppMix::rows(twins, std::nullopt, 0, "en_US").shown;
    // The sort is stable, so the two com.y entries keep their input order, "slack" before "SLACK".
    EXPECT_EQ(ids(ordered), (Strings{"com.y", "com.y", "com.z"}));
    EXPECT_EQ(ordered[0].name, "slack");
    EXPECT_EQ(ordered[1].name, "SLACK");

    // Accents still count at this strength, and the locale decides where they go.
    const std::vector<AudibleApp> accented = {app("com.z", "Zoom"), app("com.a", "\u00C4rzte")};
    // German collation puts "Ä" beside "A", before "Z", while Swedish puts it after "Z".
    EXPECT_EQ(ids(AppMix::rows(accented, std::nullopt, 0, "de_DE").shown), (Strings{"com.a", "com.z"}));
    EXPECT_EQ(ids(AppMix::rows(accented, std::nullopt, 0, "sv_SE").shown), (Strings{"com.z", "com.a"}));
}

TEST(AppMix, RowsLimit) {
    std::vector<AudibleApp> five;
    for (const char* name : {"A", "B", "C", "D", "E"}) five.push_back(app(std::string("com.") + name, name));
    const struct {
        int limit;
        std::size_t shown, hidden;
    } cases[] = {{2, 2, 3}, {0, 5, 0}, {-1, 5, 0}, {5, 5, 0}, {6, 5, 0}, {4, 4, 1}, {1, 1, 4}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.limit);
        const AppMix::Rows rows = AppMix::rows(five, std::nullopt, c.limit, "en_US");
        EXPECT_EQ(rows.shown.size(), c.shown);
        EXPECT_EQ(rows.hidden, c.hidden);
    }
    // No apps give an empty Rows, even with a positive limit.
    EXPECT_EQ(AppMix::rows({}, std::nullopt, 3, "en_US"), AppMix::Rows{});
}

TEST(AppMix, SlotsMergeIdleApplications) {
    const std::vector<AudibleApp> live = {app("com.spotify", "Spotify"), app("com.safari", "Safari")};
    const std::vector<AudibleApp> idle = {app("com.music", "Music"), app("com.spotify", "Spotify (old)"),
                                          app("com.arc", "Arc")};
    // The app named by the third argument comes first and the rest follow by name. An app that is
    // both live and idle appears once, with its live name and its idle flag false.
    const AppMix::Slots slots = AppMix::slots(live, idle, "com.safari", 0, "en_US");
    const std::vector<AppMix::MixSlot> expected = {
        {app("com.safari", "Safari"), false},
        {app("com.arc", "Arc"), true},
        {app("com.music", "Music"), true},
        {app("com.spotify", "Spotify"), false},  // live and idle: once, as live
    };
    EXPECT_EQ(slots.shown, expected);
    EXPECT_EQ(slots.hidden, 0u);
    // A MixSlot's id() is the bundle ID of its app.
    EXPECT_EQ(slots.shown[1].id(), "com.arc");

    // Ordering goes by name alone across live and idle apps, so a limit of 2 keeps the first two
    // names and hides the remaining two.
    const AppMix::Slots cut = AppMix::slots(live, idle, std::nullopt, 2, "en_US");
    EXPECT_EQ(cut.shown,
              (std::vector<AppMix::MixSlot>{{app("com.arc", "Arc"), true}, {app("com.music", "Music"), true}}));
    EXPECT_EQ(cut.hidden, 2u);
    // Two empty lists give empty Slots.
    EXPECT_EQ(AppMix::slots({}, {}, std::nullopt, 3, "en_US"), AppMix::Slots{});
}

TEST(AppMix, Supervise) {
    using Facts = AppMix::TapFacts;
    // A changed output or a changed process set always means a rebuild, even with stalled
    // callbacks and nowhere to write. Otherwise the tap is kept only while callbacks advance and
    // there is somewhere to write, and it is abandoned if either one fails.
    const struct {
        Facts facts;
        TapAction action;
    } cases[] = {
        {{.outputChanged = true, .processesChanged = false, .callbacksAdvancing = true, .hasSomewhereToWrite = true},
         TapAction::rebuild},
        {{.outputChanged = false, .processesChanged = true, .callbacksAdvancing = true, .hasSomewhereToWrite = true},
         TapAction::rebuild},
        {{.outputChanged = true, .processesChanged = true, .callbacksAdvancing = false, .hasSomewhereToWrite = false},
         TapAction::rebuild},
        {{.outputChanged = false, .processesChanged = false, .callbacksAdvancing = true, .hasSomewhereToWrite = true},
         TapAction::keep},
        {{.outputChanged = false, .processesChanged = false, .callbacksAdvancing = true, .hasSomewhereToWrite = false},
         TapAction::abandon},
        {{.outputChanged = false, .processesChanged = false, .callbacksAdvancing = false, .hasSomewhereToWrite = true},
         TapAction::abandon},
        {{.outputChanged = false, .processesChanged = false, .callbacksAdvancing = false, .hasSomewhereToWrite = false},
         TapAction::abandon},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.facts.outputChanged << c.facts.processesChanged
                                        << c.facts.callbacksAdvancing << c.facts.hasSomewhereToWrite);
        EXPECT_EQ(AppMix::supervise(c.facts), c.action);
    }
}

TEST(AppMix, OwningBundleID) {
    // The owner is the longest candidate that equals the helper or is followed in it by a full
    // stop. The match is case-sensitive and the order of candidates does not matter. An empty
    // candidate owns an empty helper or a helper that starts with a full stop.
    const struct {
        const char* name;
        std::string helper;
        Strings among;
        std::optional<std::string> owner;
    } cases[] = {
        {"present itself",
         "com.google.Chrome.helper",
         {"com.google.Chrome", "com.google.Chrome.helper"},
         "com.google.Chrome.helper"},
        {"the longer of two owners",
         "com.google.Chrome.helper.Renderer",
         {"com.google", "com.google.Chrome"},
         "com.google.Chrome"},
        {"order does not matter",
         "com.google.Chrome.helper.Renderer",
         {"com.google.Chrome", "com.google"},
         "com.google.Chrome"},
        {"no full stop boundary", "com.google.Chromeium.helper", {"com.google.Chrome"}, std::nullopt},
        {"shares characters only", "com.spotify.client.helper", {"com.spotify.cli"}, std::nullopt},
        {"the owner is not a prefix", "org.mozilla.plugincontainer", {"org.mozilla.firefox"}, std::nullopt},
        {"empty among", "com.a.b", {}, std::nullopt},
        {"empty helper", "", {"com.a"}, std::nullopt},
        {"empty identifier present", "", {"", "com.a"}, ""},
        {"an empty identifier owns a helper starting with a full stop", ".x", {""}, ""},
        {"case matters", "com.Google.Chrome.helper", {"com.google.Chrome"}, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(AppMix::owningBundleID(c.helper, c.among), c.owner);
    }
}

// The table expects case-sensitive matching anchored at the start: "org.systemsoundserverd" does
// not match, "com.corvane" alone is not enough while "com.corvane.app" is, and an empty ID is
// never a system process.
TEST(AppMix, SystemProcesses) {
    const struct {
        std::string bundleID;
        bool system;
    } cases[] = {
        {"com.apple.Siri", true},
        {"com.apple.SiriNCService", true},
        {"com.apple.audio.coreaudiod", true},
        {"com.apple.audiomxd", true},
        {"systemsoundserverd", true},
        {"com.corvane.app", true},
        {"com.quenfold.helper", true},
        {"com.apple.controlcenter", true},
        {"com.apple.Music", false},
        {"com.apple.siri", false},
        {"com.corvane", false},
        {"org.systemsoundserverd", false},
        {"", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bundleID);
        EXPECT_EQ(AppMix::isSystemProcess(c.bundleID), c.system);
    }
}

TEST(AppMix, Form) {
    // With no second count, or nullopt, the form is rows. Console is chosen when the first count
    // reaches the second (4 of 4, even 0 of 0), and rows when it falls short (3 of 4).
    EXPECT_EQ(AppMix::form(12), AppMix::Form::rows);
    EXPECT_EQ(AppMix::form(12, std::nullopt), AppMix::Form::rows);
    EXPECT_EQ(AppMix::form(4, 4), AppMix::Form::console);
    EXPECT_EQ(AppMix::form(3, 4), AppMix::Form::rows);
    EXPECT_EQ(AppMix::form(0, 0), AppMix::Form::console);
    EXPECT_EQ(toString(AppMix::Form::rows), "rows");
    EXPECT_EQ(toString(AppMix::Form::console), "console");
    EXPECT_EQ(fromString<AppMix::Form>("console"), AppMix::Form::console);
    // Parsing the form string is case-sensitive.
    EXPECT_EQ(fromString<AppMix::Form>("Rows"), std::nullopt);
}

}  // namespace
}  // namespace corvane
