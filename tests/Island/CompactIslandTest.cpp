/*
 * Pins the rules by which CompactIsland picks the leading and trailing slots of the compact island
 * from one CompactIslandInput, and decides whether there is anything to show at all. Each test
 * starts from an input where nothing happens at a fixed time and sets only the fields under test,
 * so each expectation isolates one rule of precedence. The tests also check the input's own
 * derived flags: whether a route change is still being acknowledged, whether paused media has
 * retired, and whether agents are shown.
 */
#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <string>

#include "Island/CompactIsland.h"

namespace corvane {
namespace {

using Slot = CompactSlot;
using Transport = AudioOutputDevice::Transport;

// A fixed clock, so every time here is an offset from it and windows can be probed at their exact
// edges.
const Date kNow = Date::fromSeconds(1'700'000'000);
// Stands for a timestamp that is not a time. The rules fed it below treat it as no time.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Nothing going on at `kNow`.
CompactIslandInput quiet() {
    CompactIslandInput input;
    input.now = kNow;
    return input;
}

// Copies the quiet input and lets a lambda set just the fields a case needs. Every other field
// keeps its quiet default.
template <class Change>
CompactIslandInput with(Change change) {
    CompactIslandInput input = quiet();
    change(input);
    return input;
}

// Leading precedence as these cases show it: the completion tick first, then the agent lamp when
// agents are shown and there is attention or a session, then paused media's artwork, then the
// meeting icon when the battery is also critical, else Idle.
TEST(CompactIslandTest, LeadingSlotOrder) {
    struct Case {
        const char* name;
        CompactIslandInput input;
        Slot leading;
    };
    const Case cases[] = {
        {"nothing", quiet(), Slot::Idle{}},
        {"tick with agents on", with([](auto& i) {
             // The tick wins here even though two agents are waiting for an answer.
             i.agentsEnabled = true;
             i.completionTick = true;
             i.attentionCount = 2;
         }),
         Slot::CompletionTick{}},
        {"attention with agents on", with([](auto& i) {
             i.agentsEnabled = true;
             i.attentionCount = 1;
             // The lamp's first flag is attention and its second is whether anything runs, giving
             // AgentLamp{true, true}.
             i.anyRunning = true;
         }),
         Slot::AgentLamp{true, true}},
        {"sessions with agents on", with([](auto& i) {
             i.agentsEnabled = true;
             i.sessionCount = 3;
         }),
         Slot::AgentLamp{false, false}},
        {"running sessions with agents on", with([](auto& i) {
             i.agentsEnabled = true;
             i.sessionCount = 3;
             i.anyRunning = true;
         }),
         Slot::AgentLamp{false, true}},
        {"agents on, nothing of theirs, paused media", with([](auto& i) {
             i.agentsEnabled = true;
             // Agents are on, but with no attention or sessions they yield the side, so paused
             // media's artwork shows.
             i.hasMedia = true;
         }),
         Slot::Artwork{}},
        {"agents off, attention and tick", with([](auto& i) {
             i.attentionCount = 1;
             i.completionTick = true;
         }),
         Slot::CompletionTick{}},
        {"agents off, attention", with([](auto& i) {
             i.attentionCount = 1;
             i.anyRunning = true;
         }),
         Slot::AgentLamp{true, true}},
        {"agents off, tick and sessions but no attention", with([](auto& i) {
             // With agents off and no attention, neither the tick nor the sessions reach the
             // leading side.
             i.completionTick = true;
             i.sessionCount = 2;
         }),
         Slot::Idle{}},
        {"playing media", with([](auto& i) {
             i.hasMedia = true;
             // Playing media leaves the leading side idle; its wave shows on the trailing side
             // instead.
             i.mediaPlaying = true;
         }),
         Slot::Idle{}},
        {"meeting soon with critical battery", with([](auto& i) {
             // The icon appears only alongside a critical battery, which takes the trailing side.
             // A meeting alone stays trailing as a countdown.
             i.meetingSoon = true;
             i.batteryCritical = true;
         }),
         Slot::MeetingIcon{}},
        {"meeting soon alone", with([](auto& i) { i.meetingSoon = true; }), Slot::Idle{}},
        {"paused media before a meeting", with([](auto& i) {
             // Paused artwork outranks the meeting icon on the leading side.
             i.hasMedia = true;
             i.meetingSoon = true;
             i.batteryCritical = true;
         }),
         Slot::Artwork{}},
        {"negative counts", with([](auto& i) {
             i.agentsEnabled = true;
             // Negative counts count as none, so even with agents on the lamp stays off.
             i.attentionCount = -1;
             i.sessionCount = std::numeric_limits<std::int64_t>::min();
         }),
         Slot::Idle{}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CompactIsland::leading(c.input), c.leading);
    }
}

// Trailing precedence from these cases: the attention dot, then a route change still being
// acknowledged, critical battery, the meeting countdown, the playing wave, the session count when
// agents are on, and a positive shelf count, else Empty.
TEST(CompactIslandTest, TrailingSlotOrder) {
    const auto routeChanged = [](CompactIslandInput& i) {
        // One second ago is inside the acknowledgement window, so the route slot is eligible.
        i.outputChangedAt = kNow.addingSeconds(-1);
        i.outputDeviceName = "AirPods";
        i.outputTransport = Transport::bluetooth;
        i.outputLevel = 0.5f;
    };
    struct Case {
        const char* name;
        CompactIslandInput input;
        Slot trailing;
    };
    const Case cases[] = {
        {"nothing", quiet(), Slot::Empty{}},
        {"attention, agents off", with([&](auto& i) {
             i.attentionCount = 1;
             routeChanged(i);
         }),
         Slot::AttentionDot{}},
        {"route changed", with([&](auto& i) {
             routeChanged(i);
             // The route outranks the critical battery set alongside it.
             i.batteryCritical = true;
         }),
         Slot::OutputRoute{"AirPods", Transport::bluetooth, 0.5f, false}},
        {"critical battery", with([](auto& i) {
             i.batteryCritical = true;
             i.batteryMinutesRemaining = 9;
             // The battery outranks the meeting, whose countdown would otherwise fill this side.
             i.meetingSoon = true;
         }),
         Slot::BatteryCritical{9}},
        {"meeting soon", with([](auto& i) {
             i.meetingSoon = true;
             i.mediaPlaying = true;
         }),
         Slot::MeetingCountdown{}},
        {"playing without media", with([](auto& i) {
             i.mediaPlaying = true;
             // The wave outranks the agent sessions that also qualify.
             i.agentsEnabled = true;
             i.sessionCount = 2;
         }),
         Slot::Wave{}},
        {"sessions with agents on", with([](auto& i) {
             i.agentsEnabled = true;
             i.sessionCount = 2;
             i.shelfCount = 4;
         }),
         Slot::SessionCount{2}},
        {"sessions with agents off", with([](auto& i) {
             // With agents off the sessions are passed over, and the shelf count shows instead.
             i.sessionCount = 2;
             i.shelfCount = 4;
         }),
         Slot::ShelfCount{4}},
        {"shelf of one", with([](auto& i) { i.shelfCount = 1; }), Slot::ShelfCount{1}},
        {"empty shelf", with([](auto& i) { i.shelfCount = 0; }), Slot::Empty{}},
        {"negative shelf", with([](auto& i) { i.shelfCount = -3; }), Slot::Empty{}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CompactIsland::trailing(c.input), c.trailing);
    }
}

// The route counts as acknowledged while 0 ≤ now − changedAt < 2 seconds. So 1.9 s ago counts and
// 2 s ago does not, and a stamp after now, a NaN stamp or no stamp never counts.
TEST(CompactIslandTest, RouteAcknowledgementWindow) {
    struct Case {
        std::optional<Date> changedAt;
        bool acknowledging;
    };
    const Case cases[] = {
        {std::nullopt, false},
        {kNow, true},
        {kNow.addingSeconds(-1.9), true},
        {kNow.addingSeconds(-2), false},
        {kNow.addingSeconds(-60), false},
        {kNow.addingSeconds(0.5), false},  // stamped after now
        {Date{kNaN}, false},
    };
    for (const Case& c : cases) {
        // Traces the offset in seconds, or −999 for no stamp, so a failing row can be told apart.
        SCOPED_TRACE(c.changedAt ? c.changedAt->secondsSince(kNow) : -999);
        const CompactIslandInput input = with([&](auto& i) { i.outputChangedAt = c.changedAt; });
        EXPECT_EQ(input.acknowledgingRoute(), c.acknowledging);
        // The trailing route slot appears exactly when the input reports it is acknowledging,
        // which ties the two together.
        EXPECT_EQ(CompactIsland::trailing(input).is<Slot::OutputRoute>(), c.acknowledging);
    }
}

// Paused media retires once 900 seconds have passed since the pause: 899 s ago still shows the
// artwork, and 900 s ago does not.
TEST(CompactIslandTest, PausedMediaRetiresAfterFifteenMinutes) {
    const auto paused = [](std::optional<Date> at) {
        return with([&](auto& i) {
            i.agentsEnabled = true;
            i.hasMedia = true;
            i.mediaPausedAt = at;
        });
    };
    const CompactIslandInput recent = paused(kNow.addingSeconds(-899));
    EXPECT_FALSE(recent.mediaRetired());
    EXPECT_TRUE(recent.showsMedia());
    EXPECT_EQ(CompactIsland::leading(recent), Slot::Artwork{});
    EXPECT_TRUE(CompactIsland::hasContent(recent));

    const CompactIslandInput retired = paused(kNow.addingSeconds(-900));
    EXPECT_TRUE(retired.mediaRetired());
    EXPECT_FALSE(retired.showsMedia());
    EXPECT_EQ(CompactIsland::leading(retired), Slot::Idle{});
    // Retired media no longer counts as content, so here the island has nothing to show.
    EXPECT_FALSE(CompactIsland::hasContent(retired));

    CompactIslandInput retiredBeforeMeeting = retired;
    retiredBeforeMeeting.meetingSoon = true;
    retiredBeforeMeeting.batteryCritical = true;
    // Once the artwork retires, the meeting icon takes the leading side it had been outranked on.
    EXPECT_EQ(CompactIsland::leading(retiredBeforeMeeting), Slot::MeetingIcon{});

    // No pause time, a pause in the future or one that is not a time never retires it.
    for (const std::optional<Date> at :
         {std::optional<Date>(), std::optional(kNow.addingSeconds(5)), std::optional(Date{kNaN})}) {
        EXPECT_TRUE(paused(at).showsMedia());
    }
    // A pause time without hasMedia still shows nothing, so showsMedia() needs media to be
    // present.
    EXPECT_FALSE(with([](auto& i) { i.mediaPausedAt = kNow.addingSeconds(-1); }).showsMedia());
}

TEST(CompactIslandTest, PlayingMediaShowsTheWaveNotTheArtwork) {
    const CompactIslandInput playing = with([](auto& i) {
        i.hasMedia = true;
        i.mediaPlaying = true;
    });
    EXPECT_EQ(CompactIsland::leading(playing), Slot::Idle{});
    EXPECT_EQ(CompactIsland::trailing(playing), Slot::Wave{});
    EXPECT_TRUE(CompactIsland::hasContent(playing));
    CompactIslandInput earlierRule = playing;
    earlierRule.meetingSoon = true;
    // The meeting countdown comes before the wave on the trailing side.
    EXPECT_EQ(CompactIsland::trailing(earlierRule), Slot::MeetingCountdown{});
    // The wave follows `mediaPlaying` alone.
    const CompactIslandInput noItem = with([](auto& i) { i.mediaPlaying = true; });
    EXPECT_EQ(CompactIsland::trailing(noItem), Slot::Wave{});
    EXPECT_TRUE(CompactIsland::hasContent(noItem));
}

TEST(CompactIslandTest, BatteryAndMeetingShareTheSides) {
    const CompactIslandInput both = with([](auto& i) {
        i.meetingSoon = true;
        i.batteryCritical = true;
        i.batteryMinutesRemaining = 12;
    });
    EXPECT_EQ(CompactIsland::leading(both), Slot::MeetingIcon{});
    EXPECT_EQ(CompactIsland::trailing(both), Slot::BatteryCritical{12});
    CompactIslandInput routeToo = both;
    // Half a second after a route change, the route takes the trailing side from the battery,
    // while the meeting icon keeps the leading side.
    routeToo.outputChangedAt = kNow.addingSeconds(-0.5);
    routeToo.outputMuted = true;
    EXPECT_EQ(CompactIsland::leading(routeToo), Slot::MeetingIcon{});
    // Device fields left unset come through as no name, Transport::unknown and no level; only the
    // mute flag comes from the input.
    EXPECT_EQ(CompactIsland::trailing(routeToo), (Slot::OutputRoute{std::nullopt, Transport::unknown, {}, true}));
}

// Meeting, attention, agent sessions, an acknowledged route, critical battery and paused media all
// count as content. A shelf alone, or agents on with no sessions, does not.
TEST(CompactIslandTest, ContentTest) {
    struct Case {
        const char* name;
        CompactIslandInput input;
        bool hasContent;
    };
    const Case cases[] = {
        {"nothing", quiet(), false},
        {"only a shelf", with([](auto& i) { i.shelfCount = 3; }), false},
        {"meeting soon", with([](auto& i) { i.meetingSoon = true; }), true},
        {"attention", with([](auto& i) { i.attentionCount = 1; }), true},
        {"agent sessions", with([](auto& i) {
             i.agentsEnabled = true;
             i.sessionCount = 1;
         }),
         true},
        {"agents on without sessions", with([](auto& i) { i.agentsEnabled = true; }), false},
        {"route acknowledged", with([](auto& i) { i.outputChangedAt = kNow; }), true},
        {"critical battery", with([](auto& i) { i.batteryCritical = true; }), true},
        {"paused media beside an agent lamp", with([](auto& i) {
             i.hasMedia = true;
             i.agentsEnabled = true;
             i.sessionCount = 1;
         }),
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CompactIsland::hasContent(c.input), c.hasContent);
    }
    // A shelf still fills the trailing slot even though hasContent() is false for it.
    const CompactIslandInput shelf = with([](auto& i) { i.shelfCount = 3; });
    EXPECT_EQ(CompactIsland::leading(shelf), Slot::Idle{});
    EXPECT_EQ(CompactIsland::trailing(shelf), Slot::ShelfCount{3});
}

// showsAgents() holds when agents are enabled or the attention count is positive; −1 is not
// attention.
TEST(CompactIslandTest, ShowsAgents) {
    EXPECT_FALSE(quiet().showsAgents());
    EXPECT_TRUE(with([](auto& i) { i.agentsEnabled = true; }).showsAgents());
    EXPECT_TRUE(with([](auto& i) { i.attentionCount = 1; }).showsAgents());
    EXPECT_FALSE(with([](auto& i) { i.attentionCount = -1; }).showsAgents());
}

}  // namespace
}  // namespace corvane
