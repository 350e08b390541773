// Merges the pointer reports of the island's two areas (the panel and a separate catcher) into
// one hover state, ignoring the tiny exits the pointer makes when it rests on an edge, and tells
// the hover-to-peek dwell whether the pointer has stopped. Positions are in screen points.
#pragma once

#include <optional>
#include <set>

#include "Island/Geometry.h"

namespace corvane {

struct HoverArbiter {
    enum class Source { panel, catcher };
    enum class Change { entered, left, unchanged };

    // Points the pointer may move, on either axis, and still count as where it was. A position
    // that is not a number never counts as where the pointer was.
    static constexpr double jitterTolerance = 2;

    std::set<Source> reporting{};       // the areas that report the pointer over them
    bool lastActed = false;             // the merged hover state last acted on
    std::optional<Point> anchor{};      // where the pointer was when hovering was last entered
    std::optional<Point> lastSample{};  // the pointer at the last dwell sample

    bool operator==(const HoverArbiter&) const = default;

    bool isHovering() const { return lastActed; }
    bool isReported() const { return !reporting.empty(); }

    // One area's report: whether the pointer is over it, and where the pointer is.
    Change update(Source source, bool hovering, Point pointer);
    // Whether the pointer has stopped since the previous sample (never on the first sample after
    // a hover change); records the position as the new sample.
    bool hasStopped(Point pointer);
    // Drops the anchor, so that the next exit counts without the tolerance.
    void forgetAnchor() { anchor.reset(); }
    void reset() { *this = HoverArbiter{}; }
};

}  // namespace corvane
