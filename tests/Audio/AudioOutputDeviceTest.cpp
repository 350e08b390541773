/*
 * Tests the output-device transport enum and the device helpers. Every transport must round-trip
 * through its raw string, its symbol name and the 32-bit code packed from the raw characters, and
 * any code not in the table maps to unknown. It also checks which device UIDs count as internal,
 * and that device equality takes the transport into account as well as the UID.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "Audio/AudioOutputDevice.h"

namespace corvane {
namespace {

using Transport = AudioOutputDevice::Transport;

// Packs the characters big-endian with the first one in the highest byte, so "ab" gives 0x6162.
// Each byte is read as unsigned so that high characters do not sign-extend over the bits already
// packed.
std::uint32_t code(std::string_view fourCharacters) {
    std::uint32_t value = 0;
    for (const char c : fourCharacters) value = (value << 8) | static_cast<unsigned char>(c);
    return value;
}

struct TransportRow {
    Transport transport;
    std::string_view rawValue;
    std::string_view symbol;
};

// One row per transport. Several transports share a symbol, and unknown alone has an empty raw
// value, so it is left out of the code round trip.
constexpr TransportRow kTable[] = {
    {Transport::builtIn, "bltn", "laptopcomputer"},
    {Transport::aggregate, "grup", "hifispeaker.2.fill"},
    {Transport::virtual_, "virt", "waveform"},
    {Transport::pci, "pci ", "cable.connector"},
    {Transport::usb, "usb ", "cable.connector"},
    {Transport::fireWire, "1394", "cable.connector"},
    {Transport::bluetooth, "blue", "wave.3.right"},
    {Transport::bluetoothLE, "blea", "wave.3.right"},
    {Transport::hdmi, "hdmi", "tv"},
    {Transport::displayPort, "dprt", "display"},
    {Transport::airPlay, "airp", "airplayaudio"},
    {Transport::avb, "eavb", "cable.connector"},
    {Transport::thunderbolt, "thun", "cable.connector"},
    {Transport::continuityWired, "ccwd", "iphone"},
    {Transport::continuityWireless, "ccwl", "iphone"},
    {Transport::continuity, "ccap", "iphone"},
    {Transport::unknown, "", "speaker.wave.2.fill"},
};

TEST(AudioOutputTransport, RawValuesSymbolsAndCodesRoundTrip) {
    for (const TransportRow& row : kTable) {
        SCOPED_TRACE(std::string(row.rawValue));
        EXPECT_EQ(toString(row.transport), row.rawValue);
        EXPECT_EQ(fromString<Transport>(row.rawValue), row.transport);
        EXPECT_EQ(symbol(row.transport), row.symbol);
        EXPECT_EQ((AudioOutputDevice{"uid", "name", row.transport}.symbol()), row.symbol);
        if (!row.rawValue.empty()) {
            EXPECT_EQ(transportFromFourCharCode(code(row.rawValue)), row.transport);
        }
    }
}

TEST(AudioOutputTransport, CodesOutsideTheTableAreUnknown) {
    // None of these codes is in the table, including some only one character away from a valid
    // code, and each must give unknown.
    const struct {
        const char* name;
        std::uint32_t code;
    } cases[] = {
        {"zero", 0},
        {"one unprintable byte", code("blt") << 8 | 0x00},
        {"DEL byte", code("blt\x7F")},
        {"high byte", 0xE2627400u | 'n'},
        {"printable but not a transport", code("abcd")},
        {"USB in capitals", code("USB ")},
        {"all ones", 0xFFFFFFFFu},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(transportFromFourCharCode(c.code), Transport::unknown);
    }
    // Raw values compare exactly: no case folding, no trimming of the trailing space.
    EXPECT_EQ(fromString<Transport>("USB "), std::nullopt);
    EXPECT_EQ(fromString<Transport>("usb"), std::nullopt);
    // The empty raw value parses to unknown, the one transport that has no code.
    EXPECT_EQ(fromString<Transport>(""), Transport::unknown);
}

TEST(AudioOutputDevice, InternalIdentifiersByPrefixOnly) {
    // Internal UIDs are matched by case-sensitive prefix at the start only. A trailing suffix such
    // as "-1234-5" still counts, but a leading "x." or a lowercase form does not, and
    // "com.corvane" without a further dotted part is not enough.
    const struct {
        std::string_view uid;
        bool internal;
    } cases[] = {
        {"CADefaultDeviceAggregate", true},
        {"CADefaultDeviceAggregate-1234-5", true},
        {"com.corvane.tap", true},
        {"com.quenfold.loopback", true},
        {"BuiltInSpeakerDevice", false},
        {"x.com.corvane.tap", false},
        {"cadefaultdeviceaggregate-1", false},
        {"com.corvane", false},
        {"", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.uid));
        EXPECT_EQ(AudioOutputDevice::isInternalUID(c.uid), c.internal);
    }
}

TEST(AudioOutputDevice, IdentityIsTheUid) {
    const AudioOutputDevice device{"BuiltInSpeakerDevice", "MacBook Pro Speakers", Transport::builtIn};
    EXPECT_EQ(device.id(), "BuiltInSpeakerDevice");
    // Equal UIDs with different transports compare unequal, so == compares every field while id()
    // is only the UID.
    EXPECT_NE(device, (AudioOutputDevice{"BuiltInSpeakerDevice", "MacBook Pro Speakers", Transport::usb}));
}

}  // namespace
}  // namespace corvane
