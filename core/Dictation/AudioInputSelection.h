// Resolves the user's preferred microphone against the input devices present.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace corvane {

// One microphone as the system lists it.
struct AudioInputDevice {
    std::string uid{};   // the device's unique identifier
    std::string name{};  // the name shown to the user
    int channels = 0;    // number of input channels

    bool operator==(const AudioInputDevice&) const = default;

    const std::string& id() const { return uid; }
};

namespace AudioInputResolutionCase {
// The preferred device is present.
struct Device {
    AudioInputDevice device{};
    bool operator==(const Device&) const = default;
};
// A device was preferred but is not present.
struct Unavailable {
    std::string uid{};  // the preferred identifier, trimmed
    bool operator==(const Unavailable&) const = default;
};
// No preference.
struct SystemDefault {
    bool operator==(const SystemDefault&) const = default;
};
}  // namespace AudioInputResolutionCase

namespace AudioInputSelection {

struct Resolution {
    using Device = AudioInputResolutionCase::Device;
    using Unavailable = AudioInputResolutionCase::Unavailable;
    using SystemDefault = AudioInputResolutionCase::SystemDefault;
    using Value = std::variant<Device, Unavailable, SystemDefault>;

    Value value = SystemDefault{};

    bool operator==(const Resolution&) const = default;

    // The device when the preferred one is present; nothing otherwise.
    std::optional<AudioInputDevice> device() const;
};

// The preferred identifier is trimmed of horizontal white space (tab and Zs, not newlines);
// empty means no preference. Otherwise the first device with exactly that uid, or unavailable.
Resolution resolve(std::string_view preferredUID, const std::vector<AudioInputDevice>& available);

}  // namespace AudioInputSelection

}  // namespace corvane
