/*
 * Reduces per-GPU utilisation readings to the highest finite one, clamped to 0...100.
 */
#include "System/GPULoad.h"

#include <algorithm>
#include <cmath>

namespace corvane::GPULoad {

std::optional<double> busiest(const std::vector<double>& utilisations) {
    std::optional<double> result;
    for (double value : utilisations) {
        if (!std::isfinite(value)) continue;
        const double clamped = std::clamp(value, 0.0, 100.0);
        // A lone reading of -5 still gives 0, not nothing.
        if (!result || clamped > *result) result = clamped;
    }
    return result;
}

}  // namespace corvane::GPULoad
