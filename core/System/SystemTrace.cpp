/*
 * Keeps the last `capacity` clamped percents of one figure and derives the latest value, the peak,
 * bar heights and a spoken summary from them. Samples enter clamped through both the constructor
 * and append(), so readers need no range check.
 */
#include "System/SystemTrace.h"

#include <algorithm>

#include "Foundation/Numeric.h"
#include "System/Percent.h"

namespace corvane {

namespace {

// A percent as a whole number; the clamp keeps even a hand-set sample within reach of an integer.
std::string wholePercent(double value) {
    return std::to_string(Numeric::roundedHalfAwayFromZero(clampedPercent(value)).value_or(0));
}

}  // namespace

SystemTrace::SystemTrace(const std::vector<double>& raw) {
    // With 25 raw values, `skipped` is 5, and only the last 20 are clamped and kept.
    const std::size_t skipped = raw.size() > capacity ? raw.size() - capacity : 0;
    samples.reserve(raw.size() - skipped);
    for (std::size_t i = skipped; i < raw.size(); ++i) samples.push_back(clampedPercent(raw[i]));
}

void SystemTrace::append(double value) {
    samples.push_back(clampedPercent(value));
    if (samples.size() > capacity) {
        // Erasing from the front keeps the newest samples, still oldest first.
        samples.erase(samples.begin(), samples.begin() + static_cast<std::ptrdiff_t>(samples.size() - capacity));
    }
}

std::optional<double> SystemTrace::latest() const {
    if (samples.empty()) return std::nullopt;
    return samples.back();
}

std::optional<double> SystemTrace::peak() const {
    if (samples.empty()) return std::nullopt;
    return *std::max_element(samples.begin(), samples.end());
}

std::optional<SystemTrace> SystemTrace::readable() const {
    if (!isReadable()) return std::nullopt;
    return *this;
}

std::vector<double> SystemTrace::heights() const {
    std::vector<double> result;
    result.reserve(samples.size());
    for (double sample : samples) result.push_back(sample / 100);
    return result;
}

// 120 / 60 gives "2 minutes".
std::string SystemTrace::spokenWindow() { return std::to_string(static_cast<int>(window / 60)) + " minutes"; }

std::string SystemTrace::spoken(std::string_view label) const {
    std::string text(label);
    text += " over the last ";
    text += spokenWindow();
    // Past this check samples exist, so latest() and peak() below both hold a value when
    // dereferenced.
    if (samples.empty()) return text + ", no history yet";
    text += ", now " + wholePercent(*latest()) + "%,";
    text += " peak " + wholePercent(*peak()) + "%";
    return text;
}

}  // namespace corvane
