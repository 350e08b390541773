/*
 * Turns a stored microphone preference into one of three outcomes (system default, a listed
 * device, or an identifier not present), and device() reduces that to an optional.
 */
#include "Dictation/AudioInputSelection.h"

#include "Foundation/Text.h"

namespace corvane::AudioInputSelection {

std::optional<AudioInputDevice> Resolution::device() const {
    if (const auto* present = std::get_if<Device>(&value)) return present->device;
    return std::nullopt;
}

Resolution resolve(std::string_view preferredUID, const std::vector<AudioInputDevice>& available) {
    std::string uid = Text::trimHorizontalWhiteSpace(preferredUID);
    if (uid.empty()) return Resolution{Resolution::SystemDefault{}};
    for (const AudioInputDevice& device : available) {
        // The first match wins, so a later device with a duplicate uid is never chosen.
        if (device.uid == uid) return Resolution{Resolution::Device{device}};
    }
    return Resolution{Resolution::Unavailable{std::move(uid)}};
}

}  // namespace corvane::AudioInputSelection
