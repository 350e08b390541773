// The output menu's layout: the current output first, then the system's order, cut at the
// number of rows the menu shows; the rest go to an overflow list.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "Audio/AudioOutputDevice.h"

namespace corvane::AudioOutputMenu {

struct Layout {
    std::vector<AudioOutputDevice> shown{};     // listed in the menu itself, in order
    std::vector<AudioOutputDevice> overflow{};  // the remaining devices, in order

    bool operator==(const Layout&) const = default;

    std::size_t hidden() const { return overflow.size(); }
};

// The devices in the system's order, with the first device whose uid is `currentUID` moved to
// the front, split after `limit` devices. A limit of 0 or below shows nothing and moves nothing.
Layout layout(const std::vector<AudioOutputDevice>& devices, const std::optional<std::string>& currentUID, int limit);

}  // namespace corvane::AudioOutputMenu
