/*
 * Derives the panel's allowed widths from the screen width and the requested range. The range is
 * made sound once, in the constructor, so later reads never see a NaN bound or an inverted range.
 */
#include "Island/PanelWidthLimit.h"

#include <cmath>

#include "Foundation/Numeric.h"

namespace corvane {

namespace {

LengthRange sound(LengthRange range) {
    if (std::isnan(range.lower)) range.lower = std::isnan(range.upper) ? 0 : range.upper;
    if (std::isnan(range.upper)) range.upper = range.lower;
    if (range.upper < range.lower) range.upper = range.lower;
    return range;
}

}  // namespace

PanelWidthLimit::PanelWidthLimit(double screenWidth, LengthRange requested)
    : screenWidth_(screenWidth), requested_(sound(requested)) {}

double PanelWidthLimit::hostWindowWidth() const { return Numeric::nonNegative(screenWidth_ * hostWindowFraction); }

double PanelWidthLimit::drawableWidth() const { return Numeric::nonNegative(hostWindowWidth() - edgeMargin); }

// A screen 1512 wide gives a host window of 756 and a drawable width of 748, so a request of 300
// through 900 yields a maximum of 748.
double PanelWidthLimit::maximum() const {
    return std::fmax(requested_.lower, std::fmin(drawableWidth(), requested_.upper));
}

double PanelWidthLimit::clamped(double width) const {
    const double raised = width > requested_.lower ? width : requested_.lower;  // NaN gives the lower bound
    return std::fmin(raised, maximum());
}

}  // namespace corvane
