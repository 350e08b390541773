/*
 * Turns a battery reading into words: duration splits a minute count into whole hours and the
 * minutes past them, and both remaining and status phrase their time through it, so every time
 * reads the same way.
 */
#include "System/BatteryReading.h"

namespace corvane::BatteryReading {

std::optional<std::string> duration(std::optional<std::int64_t> minutes) {
    if (!minutes || *minutes < 1) return std::nullopt;
    const std::int64_t m = *minutes;
    // The minutes past the whole hours; for 125 minutes r is 5, the hours part "2 hours", and the
    // result "2 hours 5 minutes".
    const std::int64_t r = m % 60;
    const std::string minutesPart = r == 1 ? "1 minute" : std::to_string(r) + " minutes";
    if (m < 60) return minutesPart;
    // Any count from 60 to 119 holds one whole hour, spelled in the singular; 60 minutes leaves r
    // at 0 and gives just "1 hour".
    const std::string hoursPart = m < 120 ? "1 hour" : std::to_string(m / 60) + " hours";
    if (r == 0) return hoursPart;
    return hoursPart + " " + minutesPart;
}

std::optional<std::string> remaining(std::optional<std::int64_t> minutes) {
    std::optional<std::string> phrase = duration(minutes);
    if (phrase) *phrase += " left";
    return phrase;
}

std::string status(const Facts& facts) {
    std::string line = "Battery " + std::to_string(facts.percentage) + "%";
    const std::optional<std::string> phrase = duration(facts.minutesRemaining);
    // Fully charged wins over charging and plugged in, and then no time is shown.
    if (facts.isCharged) return line + ", fully charged";
    if (facts.isCharging)
        return line + (phrase ? ", charging, " + *phrase + " until full" : ", charging, calculating time until full");
    if (facts.isPluggedIn) return line + ", on power";
    return line + (phrase ? ", " + *phrase + " left" : ", calculating time left");
}

}  // namespace corvane::BatteryReading
