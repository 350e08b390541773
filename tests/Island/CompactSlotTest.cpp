/*
 * Checks the text and symbols each CompactSlot case gives for accessibility and drawing, and how
 * slots compare. accessibilityLabel() turns a slot's payload into a spoken phrase or none.
 * outputRouteSymbol() names a symbol only for output route slots. Equality looks at both the case
 * and its payload, and a default-built slot is the Empty case.
 */
#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <string>

#include "Island/CompactSlot.h"

namespace corvane {
namespace {

using Slot = CompactSlot;
using Transport = AudioOutputDevice::Transport;

constexpr float kFloatNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kFloatInfinity = std::numeric_limits<float>::infinity();
// The largest int64, showing that counts are printed in full rather than shortened.
constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();

// An agent lamp says it needs an answer whenever its first flag is set, whatever the second.
// Counts take the singular only at exactly 1, so 0 and −1 read as plural and are printed as given.
TEST(CompactSlotTest, SpokenLabels) {
    struct Case {
        Slot slot;
        std::optional<std::string> label;
    };
    // Battery minutes of none or 0 leave the time out, 1 reads as a single minute, and 90 splits
    // into 1 hour 30 minutes. Empty, Idle and the meeting countdown have no label.
    const Case cases[] = {
        {Slot::AgentLamp{true, true}, "Agent needs an answer"},
        {Slot::AgentLamp{true, false}, "Agent needs an answer"},
        {Slot::AgentLamp{false, true}, "Agent working"},
        {Slot::AgentLamp{false, false}, "Agent idle"},
        {Slot::SessionCount{1}, "1 agent session"},
        {Slot::SessionCount{0}, "0 agent sessions"},
        {Slot::SessionCount{12345}, "12345 agent sessions"},
        {Slot::SessionCount{-1}, "-1 agent sessions"},
        {Slot::BatteryCritical{std::nullopt}, "Battery critical"},
        {Slot::BatteryCritical{0}, "Battery critical"},
        {Slot::BatteryCritical{1}, "Battery critical, 1 minute left"},
        {Slot::BatteryCritical{90}, "Battery critical, 1 hour 30 minutes left"},
        {Slot::ShelfCount{1}, "1 file on the shelf"},
        {Slot::ShelfCount{3}, "3 files on the shelf"},
        {Slot::ShelfCount{0}, "0 files on the shelf"},
        {Slot::ShelfCount{kMax}, "9223372036854775807 files on the shelf"},
        {Slot::AttentionDot{}, "Needs an answer"},
        {Slot::CompletionTick{}, "Session finished"},
        {Slot::Artwork{}, "Media"},
        {Slot::Wave{}, "Playing"},
        {Slot::MeetingIcon{}, "Meeting soon"},
        {Slot::Empty{}, std::nullopt},
        {Slot::Idle{}, std::nullopt},
        {Slot::MeetingCountdown{}, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label.value_or("(none)"));
        EXPECT_EQ(c.slot.accessibilityLabel(), c.label);
    }
    // A default-built slot has no label either.
    EXPECT_EQ(Slot().accessibilityLabel(), std::nullopt);
}

// A missing or empty name gives only "Output changed", even when muted, and a muted route drops
// its level. Otherwise the level becomes a rounded percent with halves going away from zero, so
// 0.125 gives 13% and −0.125 gives −13%. Values outside 0 to 1 are kept as they are, so 1.2 reads
// 120%.
TEST(CompactSlotTest, OutputRouteLabels) {
    struct Case {
        std::optional<std::string> name;
        std::optional<float> level;
        bool muted;
        std::string label;
    };
    // 9e16 as a float times 100 is about 9.0e18, below the int64 maximum of about 9.22e18, so it
    // is printed. 1e17 times 100 is 1e19, past that maximum, and like NaN and the infinities it
    // gets no percent.
    const Case cases[] = {
        {std::nullopt, 0.5f, false, "Output changed"},
        {"", 0.5f, true, "Output changed"},
        {"AirPods", 0.5f, true, "Output: AirPods, muted"},
        {"AirPods", std::nullopt, true, "Output: AirPods, muted"},
        {"AirPods", std::nullopt, false, "Output: AirPods"},
        {"AirPods", 0.125f, false, "Output: AirPods, 13%"},
        {"AirPods", 0.995f, false, "Output: AirPods, 100%"},
        {"AirPods", 0.004f, false, "Output: AirPods, 0%"},
        {"AirPods", 0.005f, false, "Output: AirPods, 1%"},
        {"AirPods", 1.2f, false, "Output: AirPods, 120%"},
        {"AirPods", 0.0f, false, "Output: AirPods, 0%"},
        {"AirPods", -0.125f, false, "Output: AirPods, -13%"},
        {"AirPods", 9e16f, false, "Output: AirPods, 9000000202358128640%"},
        // Levels whose percent is no integer leave the percent out.
        {"AirPods", kFloatNaN, false, "Output: AirPods"},
        {"AirPods", kFloatInfinity, false, "Output: AirPods"},
        {"AirPods", -kFloatInfinity, false, "Output: AirPods"},
        {"AirPods", 1e17f, false, "Output: AirPods"},
        {"AirPods", std::numeric_limits<float>::max(), false, "Output: AirPods"},
        {"AirPods", -std::numeric_limits<float>::max(), false, "Output: AirPods"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ((Slot(Slot::OutputRoute{c.name, Transport::bluetooth, c.level, c.muted}).accessibilityLabel()),
                  c.label);
    }
}

// A muted route always draws speaker.slash.fill, whatever its transport; an unmuted one draws a
// symbol chosen by transport.
TEST(CompactSlotTest, OutputRouteSymbol) {
    struct Case {
        Transport transport;
        bool muted;
        std::string symbol;
    };
    const Case cases[] = {
        {Transport::builtIn, false, "laptopcomputer"},    {Transport::unknown, false, "speaker.wave.2.fill"},
        {Transport::bluetooth, false, "wave.3.right"},    {Transport::hdmi, false, "tv"},
        {Transport::usb, false, "cable.connector"},       {Transport::builtIn, true, "speaker.slash.fill"},
        {Transport::airPlay, true, "speaker.slash.fill"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.symbol);
        EXPECT_EQ((Slot(Slot::OutputRoute{"Out", c.transport, 0.5f, c.muted}).outputRouteSymbol()), c.symbol);
    }
    // Every transport draws with its own symbol when not muted.
    for (const Transport transport : {Transport::aggregate, Transport::virtual_, Transport::displayPort,
                                      Transport::continuity, Transport::thunderbolt}) {
        // For the remaining transports the slot must give exactly symbol(transport), which keeps
        // the two in step.
        EXPECT_EQ((Slot(Slot::OutputRoute{std::nullopt, transport, std::nullopt, false}).outputRouteSymbol()),
                  std::string(symbol(transport)));
    }
    for (const Slot& other :
         {Slot(Slot::Idle{}), Slot(Slot::Wave{}), Slot(Slot::ShelfCount{2}), Slot(Slot::BatteryCritical{5})}) {
        // Slots other than an output route have no route symbol.
        EXPECT_EQ(other.outputRouteSymbol(), std::nullopt);
    }
}

TEST(CompactSlotTest, SlotsAreEqualByCaseAndPayload) {
    EXPECT_EQ(Slot(Slot::SessionCount{2}), Slot(Slot::SessionCount{2}));
    EXPECT_NE(Slot(Slot::SessionCount{2}), Slot(Slot::SessionCount{3}));
    EXPECT_NE(Slot(Slot::SessionCount{1}), Slot(Slot::ShelfCount{1}));
    // Empty and Idle are distinct cases even though neither has a label.
    EXPECT_NE(Slot(Slot::Empty{}), Slot(Slot::Idle{}));
    EXPECT_EQ(Slot(), Slot(Slot::Empty{}));
}

}  // namespace
}  // namespace corvane
