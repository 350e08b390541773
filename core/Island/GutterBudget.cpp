#include "Island/GutterBudget.h"

namespace corvane {

namespace {

double nonNegative(double value) { return value > 0 ? value : 0; }  // NaN gives 0

}  // namespace

GutterBudget::GutterBudget(double panelWidth, double notchWidth, double tightening)
    : panelWidth_(panelWidth), notchWidth_(notchWidth), tightening_(nonNegative(tightening)) {}

double GutterBudget::reservedCentre() const { return nonNegative(notchWidth_ - tightening_); }

double GutterBudget::layoutGutter() const { return nonNegative((panelWidth_ - reservedCentre()) / 2); }

double GutterBudget::clearGutter() const { return nonNegative((panelWidth_ - notchWidth_) / 2); }

bool GutterBudget::fits(double contentWidth) const { return contentWidth <= clearGutter(); }

double GutterBudget::widthNeeded(double contentWidth) const {
    const double clear = clearGutter();
    if (!(contentWidth > clear)) return panelWidth_;
    return panelWidth_ + 2 * (contentWidth - clear);
}

}  // namespace corvane
