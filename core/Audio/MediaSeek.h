// Whether a seek the companion asked the now-playing application to make has happened, judged
// from later position reports against where playback should be by then; it gives up after a
// few seconds.
#pragma once

#include "Foundation/Date.h"

namespace corvane {

struct MediaSeek {
    enum class Verdict {
        hold,       // not settled yet: wait for another report
        confirmed,  // playback is where it should be
        abandoned,  // stop waiting
    };

    static constexpr double tolerance = 1.5;  // seconds, the bound included
    static constexpr double patience = 4.0;   // seconds

    double target = 0;  // the position asked for, in seconds
    Date requestedAt{};

    bool operator==(const MediaSeek&) const = default;

    Date deadline() const { return requestedAt.addingSeconds(patience); }

    // The target when paused; while playing, the target plus the time since the request, never
    // below 0.
    double expectedPosition(Date at, bool isPlaying) const;
    // Seconds left until the deadline, never below 0.
    double patienceRemaining(Date at) const;
    // `abandoned` at or past the deadline, `hold` before it.
    Verdict verdictWithoutReport(Date at) const;
    // The verdict for one position report.
    Verdict verdict(double reported, Date reportedAt, bool isPlaying, bool sameTrack) const;
};

}  // namespace corvane
