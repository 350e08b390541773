// One screen's geometry for drawing the island: the screen frame, the notch measured from the
// unobscured top areas the system reports beside it (or the virtual cutout on a screen without
// one), the top safe-area inset, and the height left for panel content below the notch.
#pragma once

#include <optional>
#include <string>

#include "Island/Geometry.h"

namespace corvane {

struct NotchMetrics {
    Rect screenFrame{};
    double notchHeight = 0;  // of the notch or the virtual cutout; 0 when there is none
    double notchWidth = 0;   // of the notch or the virtual cutout; 0 when there is none
    double safeAreaTop = 0;  // the screen's top safe-area inset, as passed
    bool isStandIn = false;  // the notch fields describe the virtual cutout

    bool operator==(const NotchMetrics&) const = default;

    // Measures the notch between the top areas left and right of it: as high as the higher area,
    // as wide as the screen less both areas (0 when they cover it). Without both areas, or with
    // sizes that are not numbers, there is no notch (0 by 0).
    static NotchMetrics measured(const Rect& screenFrame, const std::optional<Rect>& auxiliaryTopLeft,
                                 const std::optional<Rect>& auxiliaryTopRight, double safeAreaTop);

    // The metrics to draw the island with: `physical` when it has a notch, else the virtual
    // cutout sized to the menu bar (rebuilt when `physical` already describes one).
    static NotchMetrics island(const NotchMetrics& physical, double menuBarHeight);

    // A physical notch with a positive size.
    bool hasNotch() const { return !isStandIn && notchHeight > 0 && notchWidth > 0; }
    double hostPanelHeight() const { return screenFrame.height(); }
    double foreignTopInset() const { return notchHeight; }
    double totalClearance() const { return notchHeight; }
    // The screen's height less the notch, the bottom inset and the margin; never negative.
    double contentBudget(double hostBottomInset, double margin) const;
    // As `contentBudget` for content that may also use the notch's band.
    double fullBleedContentBudget(double hostBottomInset, double margin) const;
    // "screen=1512.0×982.0 notch=185.0×32.0 safeAreaTop=32.0 foreignInset=32.0 total=32.0
    // hostPanelHeight=982.0", numbers with one decimal whatever the process's locale.
    std::string debugSummary() const;
};

}  // namespace corvane
