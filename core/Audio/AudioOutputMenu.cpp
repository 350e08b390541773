#include "Audio/AudioOutputMenu.h"

#include <algorithm>

namespace corvane::AudioOutputMenu {

// Orders the output devices for the menu and splits them into the shown rows and an overflow list;
// only the current device moves, and the rest keep the system's order.
Layout layout(const std::vector<AudioOutputDevice>& devices, const std::optional<std::string>& currentUID, int limit) {
    // With no rows to show, every device goes to overflow in its given order.
    if (limit <= 0) return Layout{{}, devices};
    std::vector<AudioOutputDevice> ordered = devices;
    if (currentUID) {
        const auto current = std::find_if(ordered.begin(), ordered.end(),
                                          [&](const AudioOutputDevice& device) { return device.uid == *currentUID; });
        // Rotating the range from the front to just past the current device brings it first and
        // shifts the earlier ones back by one: A, B, C with C current gives C, A, B. An identifier
        // that is not found moves nothing.
        if (current != ordered.end()) std::rotate(ordered.begin(), current, std::next(current));
    }
    const auto shownCount = std::min(ordered.size(), static_cast<std::size_t>(limit));
    Layout result;
    result.shown.assign(ordered.begin(), ordered.begin() + static_cast<std::ptrdiff_t>(shownCount));
    result.overflow.assign(ordered.begin() + static_cast<std::ptrdiff_t>(shownCount), ordered.end());
    return result;
}

}  // namespace corvane::AudioOutputMenu
