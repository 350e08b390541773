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

// One tick, counted by the caller: whether peeking is suppressed, the current presentation,
// whether any area reports the pointer and whether it has stopped.
Step step(std::int64_t tick, bool suppressed, IslandPresentation presentation, bool pointerReported,
          bool pointerStopped);

}  // namespace corvane::PeekDwell
