// Hover-to-peek: while the island is compact and the pointer rests on it, the application samples
// the pointer on a fixed tick; once the pointer has stopped, the island peeks open.
#pragma once

#include <cstdint>

#include "Island/IslandPresentation.h"

namespace corvane::PeekDwell {

inline constexpr std::int64_t tickNanoseconds = 150000000;  // 0.15 seconds between ticks
inline constexpr std::int64_t maxTicks = 40;                // ticks after which sampling gives up (6 s)

enum class Step {
    peek,     // open the island
    sample,   // sample again after one more tick
    abandon,  // stop sampling
};

// What one tick finds.
struct Facts {
    std::int64_t tick = 0;    // counted by the caller
    bool suppressed = false;  // peeking is suppressed
    IslandPresentation presentation{};
    bool pointerReported = false;  // any area reports the pointer
    bool pointerStopped = false;   // the pointer has stopped

    bool operator==(const Facts&) const = default;
};

Step step(const Facts& facts);

}  // namespace corvane::PeekDwell
