/*
 * Tests resolve, which turns a preferred input-device identifier and the list of present devices
 * into the system default, a matched device, or an unavailable identifier. The table covers
 * trimming of horizontal white space (a no-break space included but not a newline), exact
 * case-sensitive matching, and taking the first of two devices that share an identifier.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "Dictation/AudioInputSelection.h"

namespace corvane::AudioInputSelection {
namespace {

const AudioInputDevice kBuiltIn{"BuiltInMicrophoneDevice", "MacBook Pro Microphone", 1};
const AudioInputDevice kUsb{"AppleUSBAudioEngine:Shure:MV7:1", "Shure MV7", 1};
// Has the same identifier as kUsb but a different name and third field, so the table can tell
// which of the twins was picked.
const AudioInputDevice kUsbTwin{"AppleUSBAudioEngine:Shure:MV7:1", "Shure MV7 (2)", 2};

Resolution device(const AudioInputDevice& d) { return Resolution{Resolution::Device{d}}; }
Resolution unavailable(std::string uid) { return Resolution{Resolution::Unavailable{std::move(uid)}}; }
// Expected when the trimmed preference is empty.
const Resolution kSystemDefault{Resolution::SystemDefault{}};

TEST(AudioInputSelection, ResolveTable) {
    const std::vector<AudioInputDevice> present = {kBuiltIn, kUsb, kUsbTwin};
    const struct {
        const char* name;
        std::string preferred;
        std::vector<AudioInputDevice> available;
        Resolution resolution;
    } cases[] = {
        {"no preference", "", present, kSystemDefault},
        {"only spaces", "  \t\u00A0 ", present, kSystemDefault},
        {"exact match", "BuiltInMicrophoneDevice", present, device(kBuiltIn)},
        {"leading space trimmed", " BuiltInMicrophoneDevice", present, device(kBuiltIn)},
        {"duplicate identifiers: the first", "AppleUSBAudioEngine:Shure:MV7:1", present, device(kUsb)},
        {"missing device", " Yeti\t", present, unavailable("Yeti")},
        {"no devices at all", "Yeti", {}, unavailable("Yeti")},
        {"case matters", "builtinmicrophonedevice", present, unavailable("builtinmicrophonedevice")},
        // Newlines are not horizontal white space: they stay and the identifier matches nothing.
        {"newline kept", "BuiltInMicrophoneDevice\n", present, unavailable("BuiltInMicrophoneDevice\n")},
        {"only a newline", "\n", present, unavailable("\n")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // An unavailable result carries the trimmed identifier, so " Yeti\t" comes back as "Yeti".
        EXPECT_EQ(resolve(c.preferred, c.available), c.resolution);
    }
}

// device() gives a value only for a matched device. An AudioInputDevice's id() is its uid field.
TEST(AudioInputSelection, DeviceOnlyForAPresentDevice) {
    EXPECT_EQ(device(kUsb).device(), kUsb);
    EXPECT_EQ(unavailable("x").device(), std::nullopt);
    EXPECT_EQ(kSystemDefault.device(), std::nullopt);
    EXPECT_EQ(kUsb.id(), kUsb.uid);
}

}  // namespace
}  // namespace corvane::AudioInputSelection
