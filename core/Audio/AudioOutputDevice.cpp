/*
 * Maps connection kinds to and from the system's four-character transport codes through one table,
 * picks an icon name for each kind, and recognises internal device identifiers by prefix.
 * transportFromFourCharCode unpacks a 32-bit code into four characters and looks them up through
 * fromString, so any code that is not printable or not listed falls back to unknown.
 */
#include "Audio/AudioOutputDevice.h"

#include <array>

namespace corvane {

namespace {

using Transport = AudioOutputDevice::Transport;

// An identifier is internal when it begins with any of these; whatever follows the prefix does not
// matter.
constexpr std::array<std::string_view, 3> kInternalPrefixes = {"CADefaultDeviceAggregate", "com.corvane.",
                                                               "com.quenfold."};

}  // namespace

// One table serves both directions, so toString and fromString cannot disagree; it holds one entry
// per transport, 17 in all.
constexpr RawValueTable<Transport, 17> kTransportRawValues({
    {Transport::builtIn, "bltn"},
    {Transport::aggregate, "grup"},
    {Transport::virtual_, "virt"},
    {Transport::pci, "pci "},
    {Transport::usb, "usb "},
    {Transport::fireWire, "1394"},
    {Transport::bluetooth, "blue"},
    {Transport::bluetoothLE, "blea"},
    {Transport::hdmi, "hdmi"},
    {Transport::displayPort, "dprt"},
    {Transport::airPlay, "airp"},
    {Transport::avb, "eavb"},
    {Transport::thunderbolt, "thun"},
    {Transport::continuityWired, "ccwd"},
    {Transport::continuityWireless, "ccwl"},
    {Transport::continuity, "ccap"},
    {Transport::unknown, ""},
});

std::string_view toString(Transport transport) { return kTransportRawValues.toString(transport); }

template <>
std::optional<Transport> fromString<Transport>(std::string_view rawValue) {
    return kTransportRawValues.fromString(rawValue);
}

// Several transports share an icon: the wired buses all use the connector, and both Bluetooth
// kinds use the wave.
std::string_view symbol(Transport transport) {
    switch (transport) {
        case Transport::builtIn: return "laptopcomputer";
        case Transport::aggregate: return "hifispeaker.2.fill";
        case Transport::virtual_: return "waveform";
        case Transport::pci:
        case Transport::usb:
        case Transport::fireWire:
        case Transport::avb:
        case Transport::thunderbolt: return "cable.connector";
        case Transport::bluetooth:
        case Transport::bluetoothLE: return "wave.3.right";
        case Transport::hdmi: return "tv";
        case Transport::displayPort: return "display";
        case Transport::airPlay: return "airplayaudio";
        case Transport::continuityWired:
        case Transport::continuityWireless:
        case Transport::continuity: return "iphone";
        case Transport::unknown: return "speaker.wave.2.fill";
    }
    // Reached only for a value outside the enumeration, such as one cast from an integer; it gets
    // the same icon as unknown.
    return "speaker.wave.2.fill";
}

std::string_view AudioOutputDevice::symbol() const { return corvane::symbol(transport); }

Transport transportFromFourCharCode(std::uint32_t fourCharCode) {
    std::string text(4, '\0');
    for (int index = 0; index < 4; ++index) {
        // The most significant byte comes first: 0x75736220 gives 'u', 's', 'b', ' ', the text
        // "usb ", which is usb.
        const auto byte = static_cast<unsigned char>((fourCharCode >> (8 * (3 - index))) & 0xFFu);
        // A control character, a zero byte or a byte above 0x7E ends the reading at once, without
        // a table lookup.
        if (byte < 0x20 || byte > 0x7E) return Transport::unknown;
        text[static_cast<std::size_t>(index)] = static_cast<char>(byte);
    }
    // value_or covers printable codes that the table does not list.
    return fromString<Transport>(text).value_or(Transport::unknown);
}

bool AudioOutputDevice::isInternalUID(std::string_view uid) {
    for (const std::string_view prefix : kInternalPrefixes) {
        if (uid.starts_with(prefix)) return true;
    }
    return false;
}

}  // namespace corvane
