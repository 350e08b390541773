/*
 * Classifies a silent recording by comparing its peak with silenceFloor, then its listening time
 * with inputSettle.
 */
#include "Dictation/SilentCapture.h"

#include <cmath>

namespace corvane {

std::optional<SilentCapture::Reason> SilentCapture::diagnose(float peak, double listenedFor) {
    const float level = std::isfinite(peak) ? peak : 0.0f;
    if (level >= silenceFloor) return std::nullopt;
    return listenedFor < inputSettle ? Reason::tooShort : Reason::inputProducedNothing;
}

}  // namespace corvane
