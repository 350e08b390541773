#include "Island/GutterBudget.h"

#include "Foundation/Numeric.h"

namespace corvane {

GutterBudget::GutterBudget(double panelWidth, double notchWidth, double tightening)
    : panelWidth_(panelWidth), notchWidth_(notchWidth), tightening_(Numeric::nonNegative(tightening)) {}

double GutterBudget::reservedCentre() const { return Numeric::nonNegative(notchWidth_ - tightening_); }

double GutterBudget::layoutGutter() const { return Numeric::nonNegative((panelWidth_ - reservedCentre()) / 2); }

double GutterBudget::clearGutter() const { return Numeric::nonNegative((panelWidth_ - notchWidth_) / 2); }

bool GutterBudget::fits(double contentWidth) const { return contentWidth <= clearGutter(); }

double GutterBudget::widthNeeded(double contentWidth) const {
    const double clear = clearGutter();
    if (!(contentWidth > clear)) return panelWidth_;
    return panelWidth_ + 2 * (contentWidth - clear);
}

}  // namespace corvane
