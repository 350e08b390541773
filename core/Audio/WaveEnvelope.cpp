/*
 * Advances every band by one step: it first decays each peak and raises it to the new input, then
 * moves each level toward the input divided by that peak. idle passes an empty span, so every band
 * reads 0 and the levels fall toward minimumLevel.
 */
#include "Audio/WaveEnvelope.h"

#include <algorithm>
#include <cmath>

namespace corvane {

namespace {

// This lies just above minimumLevel because the release smoothing only approaches 0.12 and may
// never reach it exactly.
constexpr double kSettledLevel = 0.121;

double input(std::span<const double> raw, std::size_t band) {
    if (band >= raw.size()) return 0;
    const double x = raw[band];
    return std::isfinite(x) && x > 0 ? x : 0;
}

// `value` limited to [low, high]; a value that is not a number becomes `low`.
double limited(double value, double low, double high) {
    // The comparison is negated so that a value that is not a number fails it and becomes low.
    if (!(value >= low)) return low;
    return std::min(value, high);
}

}  // namespace

const WaveEnvelope::Bands& WaveEnvelope::ingest(std::span<const double> raw) {
    Bands x{};
    for (std::size_t band = 0; band < bandCount; ++band) {
        x[band] = input(raw, band);
        double peak = peaks[band] * peakDecay;
        // Peaks are all updated before any level, so each division uses a peak that is at least
        // peakFloor and at least its own input.
        if (!(peak >= peakFloor)) peak = peakFloor;  // also a peak set to something not a number
        peaks[band] = std::max(peak, x[band]);
    }
    for (std::size_t band = 0; band < bandCount; ++band) {
        // An input of 0.02 against a floor peak of 0.005 gives 4, which is limited to 1.
        const double target = limited(x[band] / peaks[band], minimumLevel, 1.0);
        const double current = levels[band];
        const double weight = target > current ? attack : release;
        // A level rising from 0.12 toward 1 becomes 0.12 × 0.35 + 1 × 0.65 = 0.692.
        levels[band] = limited(current * weight + target * (1 - weight), minimumLevel, 1.0);
    }
    return levels;
}

const WaveEnvelope::Bands& WaveEnvelope::idle() { return ingest({}); }

bool WaveEnvelope::isSettled() const {
    return std::all_of(levels.begin(), levels.end(), [](double level) { return level <= kSettledLevel; });
}

}  // namespace corvane
