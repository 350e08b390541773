/*
 * Speaks the level and chooses the level to restore, treating a volume that is not a finite number
 * as 0 through one helper; silenceThreshold divides silent from audible.
 */
#include "Audio/OutputMute.h"

#include <algorithm>
#include <cmath>

namespace corvane::OutputMute {

namespace {

float finiteOrZero(float volume) { return std::isfinite(volume) ? volume : 0.0f; }

}  // namespace

bool isSilent(std::optional<float> volume, bool isMuted) {
    if (isMuted) return true;
    // A volume that is not known counts as silent only when the output is muted.
    return volume && finiteOrZero(*volume) < silenceThreshold;
}

std::string spokenLevel(float volume, bool isMuted) {
    const float limited = std::clamp(finiteOrZero(volume), 0.0f, 1.0f);
    // In float on purpose: the rounding of values such as 0.565 or 0.005 depends on it.
    const float scaled = limited * 100.0f;
    const long percentage = std::lround(scaled);
    // A muted volume that rounds to 0 speaks as "muted" alone: 0.004 gives 0.4, which rounds to 0,
    // while a muted 0.4 speaks as "muted, 40 percent".
    if (isMuted && percentage < 1) return "muted";
    const std::string level = std::to_string(percentage) + " percent";
    return isMuted ? "muted, " + level : level;
}

std::optional<float> levelToRestore(std::optional<float> reported, std::optional<float> remembered) {
    if (!reported || !remembered) return std::nullopt;
    // Remembered 0.5 with reported 0 restores 0.5; with reported 0.3 nothing is restored.
    if (finiteOrZero(*remembered) >= silenceThreshold && finiteOrZero(*reported) < silenceThreshold) {
        return *remembered;
    }
    return std::nullopt;
}

}  // namespace corvane::OutputMute
