/*
 * Judges a pending seek against the clock: while playing, the expected position advances with time
 * since the request, and each report is compared with it until the deadline.
 */
#include "Audio/MediaSeek.h"

#include <algorithm>
#include <cmath>

namespace corvane {

double MediaSeek::expectedPosition(Date at, bool isPlaying) const {
    if (!isPlaying) return target;
    return std::max(0.0, target + at.secondsSince(requestedAt));
}

double MediaSeek::patienceRemaining(Date at) const { return std::max(0.0, deadline().secondsSince(at)); }

MediaSeek::Verdict MediaSeek::verdictWithoutReport(Date at) const {
    return at >= deadline() ? Verdict::abandoned : Verdict::hold;
}

MediaSeek::Verdict MediaSeek::verdict(double reported, Date reportedAt, bool isPlaying, bool sameTrack) const {
    if (!sameTrack) return Verdict::abandoned;
    // A report older than the request says nothing about the seek, so it holds, even past the
    // deadline.
    if (reportedAt < requestedAt) return Verdict::hold;
    // While playing, with target 30 and a report 2 s after the request, the expected position is
    // 32, so reports from 30.5 to 33.5 confirm.
    if (std::fabs(reported - expectedPosition(reportedAt, isPlaying)) <= tolerance) return Verdict::confirmed;
    return reportedAt < deadline() ? Verdict::hold : Verdict::abandoned;
}

}  // namespace corvane
