/*
 * Tests how the output menu splits devices into shown items and overflow. The current device moves
 * to the front, the first limit devices are shown and the rest overflow, and each device's fields
 * pass through unchanged.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "Audio/AudioOutputMenu.h"

namespace corvane::AudioOutputMenu {
namespace {

using Transport = AudioOutputDevice::Transport;

// Every test device is USB and named after its uid, so only the uid tells them apart.
AudioOutputDevice device(std::string uid) { return {uid, "Speaker " + uid, Transport::usb}; }

const std::vector<AudioOutputDevice> kDevices = {device("A"), device("B"), device("C"), device("D")};

std::vector<std::string> uids(const std::vector<AudioOutputDevice>& devices) {
    std::vector<std::string> out;
    for (const auto& d : devices) out.push_back(d.uid);
    return out;
}

TEST(AudioOutputMenu, LayoutTable) {
    using List = std::vector<std::string>;
    // A limit of zero or below shows nothing and leaves overflow in the original order, so the
    // current device is not moved. When uids repeat, only the first match moves.
    const struct {
        const char* name;
        std::vector<AudioOutputDevice> devices;
        std::optional<std::string> current;
        int limit;
        List shown, overflow;
    } cases[] = {
        {"current moves to the front", kDevices, "C", 2, {"C", "A"}, {"B", "D"}},
        {"current already first", kDevices, "A", 2, {"A", "B"}, {"C", "D"}},
        {"current last and in overflow", kDevices, "D", 1, {"D"}, {"A", "B", "C"}},
        {"limit 0 moves nothing", kDevices, "C", 0, {}, {"A", "B", "C", "D"}},
        {"negative limit", kDevices, "C", -3, {}, {"A", "B", "C", "D"}},
        {"no current", kDevices, std::nullopt, 3, {"A", "B", "C"}, {"D"}},
        {"current not among them", kDevices, "Z", 3, {"A", "B", "C"}, {"D"}},
        {"limit above the count", kDevices, "B", 10, {"B", "A", "C", "D"}, {}},
        {"empty list", {}, "A", 2, {}, {}},
        {"duplicate uids: the first moves",
         {device("A"), device("X"), device("B"), device("X")},
         "X",
         3,
         {"X", "A", "B"},
         {"X"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Layout result = layout(c.devices, c.current, c.limit);
        EXPECT_EQ(uids(result.shown), c.shown);
        EXPECT_EQ(uids(result.overflow), c.overflow);
        // hidden() must equal the overflow count.
        EXPECT_EQ(result.hidden(), c.overflow.size());
    }
}

TEST(AudioOutputMenu, DevicesKeepEveryField) {
    const std::vector<AudioOutputDevice> devices = {{"a", "Desk", Transport::hdmi},
                                                    {"b", "AirPods", Transport::bluetooth}};
    const Layout result = layout(devices, "b", 1);
    // Whole devices are compared, not just uids, so name and transport must survive the split.
    EXPECT_EQ(result, (Layout{{devices[1]}, {devices[0]}}));
}

}  // namespace
}  // namespace corvane::AudioOutputMenu
