#include "Island/NotchMetrics.h"

#include <array>
#include <charconv>
#include <cmath>

#include "Island/VirtualCutout.h"

namespace corvane {

namespace {

// The value, or 0 when it is negative or not a number.
double nonNegative(double value) { return value > 0 ? value : 0; }

// As printf's "%.1f" in the C locale.
std::string oneDecimal(double value) {
    std::array<char, 400> buffer{};  // the longest double in fixed notation has 309 digits
    const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, std::chars_format::fixed, 1);
    return std::string(buffer.data(), result.ptr);
}

}  // namespace

NotchMetrics NotchMetrics::measured(const Rect& screenFrame, const std::optional<Rect>& auxiliaryTopLeft,
                                    const std::optional<Rect>& auxiliaryTopRight, double safeAreaTop) {
    NotchMetrics metrics{screenFrame, 0, 0, safeAreaTop, false};
    if (auxiliaryTopLeft && auxiliaryTopRight) {
        metrics.notchHeight = nonNegative(std::fmax(auxiliaryTopLeft->height(), auxiliaryTopRight->height()));
        metrics.notchWidth = nonNegative(screenFrame.width() - auxiliaryTopLeft->width() - auxiliaryTopRight->width());
    }
    return metrics;
}

NotchMetrics NotchMetrics::island(const NotchMetrics& physical, double menuBarHeight) {
    if (physical.hasNotch()) return physical;
    const Size cutout = VirtualCutout::size(menuBarHeight);
    return NotchMetrics{physical.screenFrame, cutout.height, cutout.width, physical.safeAreaTop, true};
}

double NotchMetrics::contentBudget(double hostBottomInset, double margin) const {
    return nonNegative(screenFrame.height() - notchHeight - hostBottomInset - margin);
}

double NotchMetrics::fullBleedContentBudget(double hostBottomInset, double margin) const {
    return nonNegative(screenFrame.height() - hostBottomInset - margin);
}

std::string NotchMetrics::debugSummary() const {
    return "screen=" + oneDecimal(screenFrame.width()) + "×" + oneDecimal(screenFrame.height()) +
           " notch=" + oneDecimal(notchWidth) + "×" + oneDecimal(notchHeight) +
           " safeAreaTop=" + oneDecimal(safeAreaTop) + " foreignInset=" + oneDecimal(foreignTopInset()) +
           " total=" + oneDecimal(totalClearance()) + " hostPanelHeight=" + oneDecimal(hostPanelHeight());
}

}  // namespace corvane
