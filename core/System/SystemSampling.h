// How often the system widget samples its load figures, and when it sweeps the process table.
#pragma once

#include <optional>

namespace corvane::SystemSampling {

inline constexpr double attentive = 3;  // seconds between samples while the panel is visible
inline constexpr double dormant = 6;    // seconds between samples otherwise

// Seconds between samples; nothing while the widget is switched off.
std::optional<double> interval(bool panelVisible, bool widgetEnabled);
// Sweeps (for the CPU breakdown) only while someone can see them.
bool sweepsProcesses(bool panelVisible, bool widgetEnabled);

}  // namespace corvane::SystemSampling
