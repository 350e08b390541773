// One sound output as the system lists it, with the kind of connection it uses and the icon
// that kind is drawn with. The voice actions select outputs by identifier and name; the compact
// island shows the current output's icon.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "Foundation/RawValue.h"

namespace corvane {

struct AudioOutputDevice {
    // How a device is connected. The raw value is the system's four-character transport code.
    enum class Transport {
        builtIn,             // "bltn"
        aggregate,           // "grup"
        virtual_,            // "virt"
        pci,                 // "pci " (ends in a space)
        usb,                 // "usb " (ends in a space)
        fireWire,            // "1394"
        bluetooth,           // "blue"
        bluetoothLE,         // "blea"
        hdmi,                // "hdmi"
        displayPort,         // "dprt"
        airPlay,             // "airp"
        avb,                 // "eavb"
        thunderbolt,         // "thun"
        continuityWired,     // "ccwd"
        continuityWireless,  // "ccwl"
        continuity,          // "ccap"
        unknown,             // the empty text
    };

    std::string uid{};   // the device's unique identifier as the system reports it
    std::string name{};  // the name shown to the user
    Transport transport = Transport::unknown;

    bool operator==(const AudioOutputDevice&) const = default;

    const std::string& id() const { return uid; }
    // The icon of the device's transport.
    std::string_view symbol() const;

    // Whether an identifier names a device the user is never offered (the system's default
    // aggregate, and our own or our former identity's devices).
    static bool isInternalUID(std::string_view uid);
};

std::string_view toString(AudioOutputDevice::Transport transport);
template <>
std::optional<AudioOutputDevice::Transport> fromString<AudioOutputDevice::Transport>(std::string_view rawValue);

// The transport for the system's 32-bit transport-type code, read as four characters from the
// most significant byte; a code with a byte outside 0x20-0x7E, or one not in the table, is
// `unknown`.
AudioOutputDevice::Transport transportFromFourCharCode(std::uint32_t fourCharCode);

// The name of the transport's icon in the system's symbol library.
std::string_view symbol(AudioOutputDevice::Transport transport);

}  // namespace corvane
