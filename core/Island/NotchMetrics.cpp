/*
 * Measures the notch from the screen frame and the two auxiliary top areas beside it, substitutes
 * a virtual cutout when no notch was measured, and derives the height budgets below the notch and
 * a one-line debug summary.
 */
#include "Island/NotchMetrics.h"

#include <array>
#include <charconv>
#include <cmath>

#include "Foundation/Numeric.h"
#include "Island/VirtualCutout.h"

namespace corvane {

namespace {

// As printf's "%.1f" in the C locale.
std::string oneDecimal(double value) {
    std::array<char, 400> buffer{};  // the longest double in fixed notation has 309 digits
    // `to_chars` ignores the locale, so the decimal separator is always a dot.
    const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, std::chars_format::fixed, 1);
    return std::string(buffer.data(), result.ptr);
}

}  // namespace

NotchMetrics NotchMetrics::measured(const Rect& screenFrame, const std::optional<Rect>& auxiliaryTopLeft,
                                    const std::optional<Rect>& auxiliaryTopRight, double safeAreaTop) {
    NotchMetrics metrics{screenFrame, 0, 0, safeAreaTop, false};
    // Unless both side areas are known, the notch stays 0 × 0.
    if (auxiliaryTopLeft && auxiliaryTopRight) {
        // The taller side area gives the height; the width is what the screen leaves between the
        // two areas, e.g. 1512 − 660 − 660 = 192.
        metrics.notchHeight = Numeric::nonNegative(std::fmax(auxiliaryTopLeft->height(), auxiliaryTopRight->height()));
        metrics.notchWidth =
            Numeric::nonNegative(screenFrame.width() - auxiliaryTopLeft->width() - auxiliaryTopRight->width());
    }
    return metrics;
}

NotchMetrics NotchMetrics::island(const NotchMetrics& physical, double menuBarHeight) {
    // A measured notch is returned unchanged; otherwise the cutout sized from the menu bar height
    // replaces it, with the last field set true, unlike in `measured`.
    if (physical.hasNotch()) return physical;
    const Size cutout = VirtualCutout::size(menuBarHeight);
    return NotchMetrics{physical.screenFrame, cutout.height, cutout.width, physical.safeAreaTop, true};
}

double NotchMetrics::contentBudget(double hostBottomInset, double margin) const {
    // For example, screen height 982, notch 32, inset 10 and margin 8 leave 932; a negative result
    // gives 0.
    return Numeric::nonNegative(screenFrame.height() - notchHeight - hostBottomInset - margin);
}

double NotchMetrics::fullBleedContentBudget(double hostBottomInset, double margin) const {
    // Unlike `contentBudget`, this does not subtract the notch height.
    return Numeric::nonNegative(screenFrame.height() - hostBottomInset - margin);
}

std::string NotchMetrics::debugSummary() const {
    return "screen=" + oneDecimal(screenFrame.width()) + "×" + oneDecimal(screenFrame.height()) +
           " notch=" + oneDecimal(notchWidth) + "×" + oneDecimal(notchHeight) +
           " safeAreaTop=" + oneDecimal(safeAreaTop) + " foreignInset=" + oneDecimal(foreignTopInset()) +
           " total=" + oneDecimal(totalClearance()) + " hostPanelHeight=" + oneDecimal(hostPanelHeight());
}

}  // namespace corvane
