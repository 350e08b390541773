#include "Island/HoverArbiter.h"

#include <cmath>

namespace corvane {

namespace {

// Within the tolerance on both axes; a coordinate that is not a number is never within it.
bool isNear(Point a, Point b) {
    return std::fabs(a.x - b.x) <= HoverArbiter::jitterTolerance &&
           std::fabs(a.y - b.y) <= HoverArbiter::jitterTolerance;
}

}  // namespace

HoverArbiter::Change HoverArbiter::update(Source source, bool hovering, Point pointer) {
    const bool wasReported = isReported();
    if (hovering) {
        reporting.insert(source);
    } else {
        reporting.erase(source);
    }
    const bool hoveredNow = isReported();
    const bool moved = !anchor || !isNear(*anchor, pointer);

    Change change = Change::unchanged;
    if (!wasReported && hoveredNow) {
        if (!lastActed) {
            lastActed = true;
            anchor = pointer;
            change = Change::entered;
        } else if (anchor && moved) {  // an earlier exit was ignored, and the pointer has since moved
            anchor = pointer;
            change = Change::entered;
        }
    } else if (hoveredNow != lastActed) {
        if (hoveredNow) {
            lastActed = true;
            anchor = pointer;
            change = Change::entered;
        } else if (moved) {
            lastActed = false;
            anchor.reset();
            change = Change::left;
        }
        // Otherwise the exit lies within the tolerance of the anchor and is ignored.
    }
    if (change != Change::unchanged) lastSample.reset();
    return change;
}

bool HoverArbiter::hasStopped(Point pointer) {
    const bool stopped = lastSample && isNear(*lastSample, pointer);
    lastSample = pointer;
    return stopped;
}

}  // namespace corvane
