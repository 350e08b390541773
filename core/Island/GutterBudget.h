// The width left beside the notch for content in the panel's two side gutters: the gutter to lay
// content out in (the notch narrowed by a tightening) and the gutter fully clear of the notch.
#pragma once

namespace corvane {

class GutterBudget {
public:
    // A negative tightening (or one that is not a number) is stored as 0.
    GutterBudget(double panelWidth, double notchWidth, double tightening);

    double panelWidth() const { return panelWidth_; }
    double notchWidth() const { return notchWidth_; }
    double tightening() const { return tightening_; }

    // The width kept free over the notch for layout: the notch less the tightening, at least 0.
    double reservedCentre() const;
    // Each side gutter for laying content out, at least 0.
    double layoutGutter() const;
    // Each side gutter fully clear of the notch, at least 0.
    double clearGutter() const;
    // Content of the width fits in a clear gutter.
    bool fits(double contentWidth) const;
    // The panel width at which content of the width clears the notch on both sides (the panel
    // width itself when the content already fits, or its width is not a number). A panel width
    // that is not a number counts as 0; infinite content that does not fit needs infinity.
    double widthNeeded(double contentWidth) const;

    bool operator==(const GutterBudget&) const = default;

private:
    double panelWidth_;
    double notchWidth_;
    double tightening_;
};

}  // namespace corvane
