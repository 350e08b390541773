// Instants for the calendar tests, given in UTC.
#pragma once

#include <chrono>

#include "Foundation/Date.h"

namespace corvane::CalendarTestSupport {

// Hours and minutes are added as durations, so values below 0 or above 23 carry into neighbouring
// days, which the tests use for yesterday and tomorrow.
inline Date utc(int year, unsigned month, unsigned day, int hour = 0, int minute = 0, int second = 0) {
    using namespace std::chrono;
    const sys_days date{std::chrono::year{year} / std::chrono::month{month} / std::chrono::day{day}};
    const auto instant = date + hours{hour} + minutes{minute} + seconds{second};
    return Date{static_cast<double>(duration_cast<milliseconds>(instant.time_since_epoch()).count())};
}

}  // namespace corvane::CalendarTestSupport
