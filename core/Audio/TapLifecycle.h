// When the tap on the sound output should start or stop: it runs while it is wanted and sound
// plays, and stops after a few checks in a row that found it running with nothing playing.
#pragma once

namespace corvane {

struct TapLifecycle {
    enum class Action { start, stop, hold };

    static constexpr int missedReadsBeforeStopping = 3;

    int missedReads = 0;  // consecutive checks in which the tap ran while nothing played

    bool operator==(const TapLifecycle&) const = default;

    // One check: whether the tap is wanted at all, whether sound plays, whether it runs now.
    Action evaluate(bool enabled, bool isPlaying, bool isRunning);
};

}  // namespace corvane
