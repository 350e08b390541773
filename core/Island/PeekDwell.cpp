#include "Island/PeekDwell.h"

namespace corvane::PeekDwell {

Step step(std::int64_t tick, bool suppressed, IslandPresentation presentation, bool pointerReported,
          bool pointerStopped) {
    if (tick >= maxTicks || suppressed || presentation != IslandPresentation::compact) return Step::abandon;
    if (!pointerReported) return Step::abandon;
    return pointerStopped ? Step::peek : Step::sample;
}

}  // namespace corvane::PeekDwell
