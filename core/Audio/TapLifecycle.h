// When the tap on the sound output should start or stop: it runs while it is wanted and sound
// plays, and stops after a few checks in a row that found it running with nothing playing.
#pragma once

namespace corvane {

struct TapLifecycle {
    enum class Action { start, stop, hold };

    static constexpr int missedReadsBeforeStopping = 3;

    int missedReads = 0;  // consecutive checks in which the tap ran while nothing played

    // What one check finds.
    struct Facts {
        bool enabled = false;    // the tap is wanted at all
        bool isPlaying = false;  // sound plays
        bool isRunning = false;  // the tap runs now

        bool operator==(const Facts&) const = default;
    };

    bool operator==(const TapLifecycle&) const = default;

    // One check.
    Action evaluate(const Facts& facts);
};

}  // namespace corvane
