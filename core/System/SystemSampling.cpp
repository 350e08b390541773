/*
 * Picks the sampling interval and whether to sweep from the panel's visibility and the widget
 * switch.
 */
#include "System/SystemSampling.h"

namespace corvane::SystemSampling {

std::optional<double> interval(bool panelVisible, bool widgetEnabled) {
    if (!widgetEnabled) return std::nullopt;
    return panelVisible ? attentive : dormant;
}

bool sweepsProcesses(bool panelVisible, bool widgetEnabled) { return panelVisible && widgetEnabled; }

}  // namespace corvane::SystemSampling
