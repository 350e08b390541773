// How wide the panel may be on a screen: the requested range of widths, cut to the half of the
// screen the host window takes (less an edge margin), but never below the requested lower bound.
#pragma once

#include "Island/Geometry.h"

namespace corvane {

class PanelWidthLimit {
public:
    static constexpr double hostWindowFraction = 0.5;
    static constexpr double edgeMargin = 8;

    // The range is made sound here: a bound that is not a number takes the other bound's value
    // (both: 0 through 0), and an upper bound below the lower one is raised to it, since the
    // lower bound wins wherever the two disagree.
    PanelWidthLimit(double screenWidth, LengthRange requested);

    double screenWidth() const { return screenWidth_; }
    const LengthRange& requested() const { return requested_; }

    // Half the screen width, never negative.
    double hostWindowWidth() const;
    // The host window less the edge margin, never negative.
    double drawableWidth() const;
    // The requested upper bound cut to the drawable width, but never below the lower bound.
    double maximum() const;
    // The lower bound through `maximum`.
    LengthRange range() const { return {requested_.lower, maximum()}; }
    // The screen, not the request, sets the maximum.
    bool isScreenLimited() const { return maximum() < requested_.upper; }
    // The width raised to the lower bound, then cut to `maximum` (the lower bound for a width
    // that is not a number).
    double clamped(double width) const;

    bool operator==(const PanelWidthLimit&) const = default;

private:
    double screenWidth_;
    LengthRange requested_;
};

}  // namespace corvane
