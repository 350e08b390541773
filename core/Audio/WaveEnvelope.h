// The smoothed heights of a five-bar level meter: each band is normalised against its own slowly
// decaying peak, rises quickly, falls slowly and never drops below a visible minimum.
#pragma once

#include <array>
#include <cstddef>
#include <span>

namespace corvane {

struct WaveEnvelope {
    static constexpr std::size_t bandCount = 5;
    static constexpr double attack = 0.35;        // weight of the old level while a band rises
    static constexpr double release = 0.82;       // weight of the old level while a band falls
    static constexpr double peakDecay = 0.97;     // applied to each peak at every step
    static constexpr double peakFloor = 0.005;    // the lowest a peak decays to
    static constexpr double minimumLevel = 0.12;  // the lowest displayed level

    using Bands = std::array<double, bandCount>;

    Bands peaks = filled(peakFloor);      // each band's running peak
    Bands levels = filled(minimumLevel);  // each band's displayed height, `minimumLevel` to 1

    bool operator==(const WaveEnvelope&) const = default;

    // One step with the raw band levels; returns the new levels. A missing band (fewer than
    // five values), a negative one or one that is not a finite number counts as 0; values past
    // the fifth are ignored.
    const Bands& ingest(std::span<const double> raw);
    // One step with every band at 0.
    const Bands& idle();
    // True once every level has fallen back to 0.121 or below.
    bool isSettled() const;

private:
    static constexpr Bands filled(double value) { return {value, value, value, value, value}; }
};

}  // namespace corvane
