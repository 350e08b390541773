// Words a battery reading for the system widget and the island: the battery line and the
// remaining time as hours and minutes.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace corvane::BatteryReading {

// "1 hour 5 minutes", "2 hours", "59 minutes"; nothing for no minutes or fewer than 1.
std::optional<std::string> duration(std::optional<std::int64_t> minutes);
// The duration followed by " left"; nothing when there is no duration.
std::optional<std::string> remaining(std::optional<std::int64_t> minutes);
// What the system reports of the battery.
struct Facts {
    std::int64_t percentage = 0;
    bool isCharging = false;
    bool isPluggedIn = false;
    bool isCharged = false;
    std::optional<std::int64_t> minutesRemaining{};  // until full while charging, else until empty

    bool operator==(const Facts&) const = default;
};

// "Battery 80%, fully charged", "Battery 45%, charging, 1 hour 5 minutes until full",
// "Battery 100%, on power", "Battery 30%, 2 hours left" and their "calculating" forms.
std::string status(const Facts& facts);

}  // namespace corvane::BatteryReading
