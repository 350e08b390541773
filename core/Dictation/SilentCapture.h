// Explains a dictation recording that came back silent: too short for the input to settle, or
// the input produced nothing.
#pragma once

#include <optional>

namespace corvane {

struct SilentCapture {
    enum class Reason { tooShort, inputProducedNothing };

    static constexpr float silenceFloor = 0.001f;  // linear peak amplitude
    static constexpr double inputSettle = 1.0;     // seconds

    // Nothing when the peak reaches `silenceFloor`; otherwise `tooShort` when it listened for
    // less than `inputSettle`, else `inputProducedNothing`. A peak that is not a finite number
    // counts as 0.
    static std::optional<Reason> diagnose(float peak, double listenedFor);
};

}  // namespace corvane
