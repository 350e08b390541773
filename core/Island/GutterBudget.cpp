#include "Island/GutterBudget.h"

#include <cmath>
#include <limits>

#include "Foundation/Numeric.h"

namespace corvane {

GutterBudget::GutterBudget(double panelWidth, double notchWidth, double tightening)
    : panelWidth_(panelWidth), notchWidth_(notchWidth), tightening_(Numeric::nonNegative(tightening)) {}

double GutterBudget::reservedCentre() const { return Numeric::nonNegative(notchWidth_ - tightening_); }

double GutterBudget::layoutGutter() const { return Numeric::nonNegative((panelWidth_ - reservedCentre()) / 2); }

double GutterBudget::clearGutter() const { return Numeric::nonNegative((panelWidth_ - notchWidth_) / 2); }

bool GutterBudget::fits(double contentWidth) const { return contentWidth <= clearGutter(); }

double GutterBudget::widthNeeded(double contentWidth) const {
    // A panel width that is not a number counts as 0, as the gutters count it.
    const double panel = std::isnan(panelWidth_) ? 0 : panelWidth_;
    const double clear = clearGutter();
    if (!(contentWidth > clear)) return panel;
    const double needed = panel + 2 * (contentWidth - clear);
    // Only infinite content beside a panel of negative infinite width leaves no number: no
    // panel is wide enough for it.
    return std::isnan(needed) ? std::numeric_limits<double>::infinity() : needed;
}

}  // namespace corvane
