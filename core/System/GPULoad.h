// One GPU load figure from the utilisation of every GPU in the machine.
#pragma once

#include <optional>
#include <vector>

namespace corvane::GPULoad {

// The busiest GPU's percent, clamped to 0...100; NaN and infinite readings are ignored, and
// nothing is left when no finite reading remains.
std::optional<double> busiest(const std::vector<double>& utilisations);

}  // namespace corvane::GPULoad
