/*
 * Checks how NetworkStatus grades Wi-Fi signal strength by RSSI, how it builds its one-line
 * summary and symbol name from the link, three flags and the radio and resolution arguments, and
 * that Link converts to and from its exact string form. In the aggregate the fields go link, then
 * three booleans, then an optional Signal. From the cases: the first flag false means nothing is
 * reachable, the second marks a metered link (shown as a personal hotspot on Wi-Fi), and the third
 * adds Low Data Mode.
 */
#include <gtest/gtest.h>

#include "System/NetworkStatus.h"

namespace corvane {
namespace {

using Link = NetworkStatus::Link;
using Signal = NetworkStatus::Signal;

// Thresholds from the boundary cases: -55 and above is strong, -56 to -70 is fair, and -71 and
// below is weak.
TEST(NetworkStatusTest, SignalClassesByStrength) {
    const std::pair<std::int64_t, Signal> cases[] = {{-30, Signal::strong}, {-55, Signal::strong},
                                                     {-56, Signal::fair},   {-70, Signal::fair},
                                                     {-71, Signal::weak},   {-100, Signal::weak}};
    for (const auto& [rssi, expected] : cases) {
        SCOPED_TRACE(rssi);
        EXPECT_EQ(NetworkStatus::signalClass(rssi), expected);
    }
}

// Until hasResolved is true the line is always "Checking…" whatever the status. When unreachable,
// the radio decides between "nothing is reachable" and "Wi-Fi is off". Only a weak signal is
// mentioned. A wired link with the radio on adds "Wi-Fi on but unused" before any signal note.
// Link::none that is reachable reads "Connected".
TEST(NetworkStatusTest, LineAndSymbol) {
    struct Case {
        NetworkStatus status;
        bool radioOn;
        bool hasResolved;
        std::string line;
        std::string symbol;
    };
    const Case cases[] = {
        {NetworkStatus::unknown(), true, false, "Checking…", "wifi"},
        {{Link::wifi, true, true, true, Signal::weak}, false, false, "Checking…", "wifi"},
        {NetworkStatus::unknown(), true, true, "Wi-Fi is on, but nothing is reachable", "wifi.exclamationmark"},
        {NetworkStatus::unknown(), false, true, "Wi-Fi is off", "wifi.slash"},
        {{Link::wifi, false, true, true, Signal::weak},
         true,
         true,
         "Wi-Fi is on, but nothing is reachable",
         "wifi.exclamationmark"},
        {{Link::wifi, true, false, false, Signal::strong}, true, true, "Wi-Fi", "wifi"},
        {{Link::wifi, true, false, false, std::nullopt}, true, true, "Wi-Fi", "wifi"},
        {{Link::wifi, true, true, false, Signal::fair}, true, true, "Personal hotspot · metered", "personalhotspot"},
        {{Link::wifi, true, true, true, Signal::weak},
         true,
         true,
         "Personal hotspot · metered · Low Data Mode · weak signal",
         "personalhotspot"},
        {{Link::wifi, true, false, false, Signal::weak}, true, true, "Wi-Fi · weak signal", "wifi"},
        {{Link::wired, true, false, false, std::nullopt},
         true,
         true,
         "Ethernet · Wi-Fi on but unused",
         "cable.connector"},
        {{Link::wired, true, false, false, std::nullopt}, false, true, "Ethernet", "cable.connector"},
        {{Link::wired, true, true, true, Signal::weak},
         true,
         true,
         "Ethernet · metered · Low Data Mode · Wi-Fi on but unused · weak signal",
         "cable.connector"},
        {{Link::cellular, true, true, false, std::nullopt},
         false,
         true,
         "Cellular · metered",
         "antenna.radiowaves.left.and.right"},
        {{Link::other, true, false, true, std::nullopt}, true, true, "Connected · Low Data Mode", "globe"},
        {{Link::none, true, false, false, std::nullopt}, true, true, "Connected", "globe"},
        {{Link::none, true, true, false, std::nullopt}, true, true, "Connected · metered", "globe"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(c.status.line(c.radioOn, c.hasResolved), c.line);
        EXPECT_EQ(c.status.symbol(c.radioOn, c.hasResolved), c.symbol);
    }
}

TEST(NetworkStatusTest, UnknownAndRawValues) {
    // unknown() is no link, all three flags false and no signal.
    EXPECT_EQ(NetworkStatus::unknown(), (NetworkStatus{Link::none, false, false, false, std::nullopt}));
    for (Link link : {Link::wifi, Link::wired, Link::cellular, Link::other, Link::none}) {
        EXPECT_EQ(fromString<Link>(toString(link)), link);
    }
    EXPECT_EQ(toString(Link::wired), "wired");
    // Parsing is exact and case-sensitive: only the names toString produces round-trip.
    EXPECT_EQ(fromString<Link>("ethernet"), std::nullopt);
    EXPECT_EQ(fromString<Link>("WiFi"), std::nullopt);
}

}  // namespace
}  // namespace corvane
