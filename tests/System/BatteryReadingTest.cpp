/*
 * Checks the text BatteryReading builds. duration gives hours and minutes with singular or plural
 * units, and nothing for an absent, zero or negative count. remaining adds "left" to that text.
 * status joins the percentage with the charge state.
 */
#include <gtest/gtest.h>

#include <limits>

#include "System/BatteryReading.h"

namespace corvane {
namespace {

TEST(BatteryReadingTest, DurationInHoursAndMinutes) {
    // For example, 125 is 2 hours and 5 minutes. The int64 maximum 9223372036854775807 is
    // 153722867280912930 × 60 + 7, so the count is split into hours and minutes without overflow.
    const std::pair<std::optional<std::int64_t>, std::optional<std::string>> cases[] = {
        {std::nullopt, std::nullopt},
        {0, std::nullopt},
        {-5, std::nullopt},
        {std::numeric_limits<std::int64_t>::min(), std::nullopt},
        {1, "1 minute"},
        {2, "2 minutes"},
        {59, "59 minutes"},
        {60, "1 hour"},
        {61, "1 hour 1 minute"},
        {90, "1 hour 30 minutes"},
        {119, "1 hour 59 minutes"},
        {120, "2 hours"},
        {121, "2 hours 1 minute"},
        {125, "2 hours 5 minutes"},
        {1500, "25 hours"},
        {std::numeric_limits<std::int64_t>::max(), "153722867280912930 hours 7 minutes"},
    };
    for (const auto& [minutes, expected] : cases) {
        // value_or(-999) only labels the absent case in the trace.
        SCOPED_TRACE(minutes.value_or(-999));
        EXPECT_EQ(BatteryReading::duration(minutes), expected);
    }
    EXPECT_EQ(BatteryReading::remaining(45), "45 minutes left");
    // As with duration, zero minutes gives no text.
    EXPECT_EQ(BatteryReading::remaining(0), std::nullopt);
    EXPECT_EQ(BatteryReading::remaining(std::nullopt), std::nullopt);
}

TEST(BatteryReadingTest, StatusLine) {
    struct Case {
        std::int64_t percentage;
        bool charging, pluggedIn, charged;
        std::optional<std::int64_t> minutes;
        std::string expected;
    };
    // Being charged decides before charging and before the minutes. Charging without a positive
    // count says calculating. Plugged in but not charging gives "on power" whatever the minutes.
    // Percentages outside 0 to 100 are printed as given.
    const Case cases[] = {
        {80, true, true, true, 30, "Battery 80%, fully charged"},
        {45, true, true, false, 65, "Battery 45%, charging, 1 hour 5 minutes until full"},
        {45, true, false, false, std::nullopt, "Battery 45%, charging, calculating time until full"},
        {45, true, true, false, 0, "Battery 45%, charging, calculating time until full"},
        {100, false, true, false, 50, "Battery 100%, on power"},
        {30, false, false, false, 120, "Battery 30%, 2 hours left"},
        {30, false, false, false, 0, "Battery 30%, calculating time left"},
        {30, false, false, false, std::nullopt, "Battery 30%, calculating time left"},
        {-7, false, false, false, 1, "Battery -7%, 1 minute left"},
        {250, false, false, true, std::nullopt, "Battery 250%, fully charged"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        EXPECT_EQ(BatteryReading::status({.percentage = c.percentage,
                                          .isCharging = c.charging,
                                          .isPluggedIn = c.pluggedIn,
                                          .isCharged = c.charged,
                                          .minutesRemaining = c.minutes}),
                  c.expected);
    }
}

}  // namespace
}  // namespace corvane
