// Calendar days in one time zone, over ICU: which day an instant falls on, where that day
// starts, how many calendar days lie between two days, and the abbreviated weekday name in a
// locale. Days are counted on the wall clock of the zone, so a day of 23 or 25 hours is still
// one day. The zone and the locale are injected; by default they are the process's.
//
// Thread-safe: one calendar may be used from several threads at once, and `current()` may be
// called from any thread; a calendar's calls take turns on a lock, as ICU's calendars keep state
// between calls.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "Foundation/Date.h"

namespace corvane {

class DayCalendar {
public:
    // The process's time zone and locale, as ICU reads them (TZ or /etc/localtime; LC_ALL,
    // LC_MESSAGES or LANG) when the calendar is made; the zone is looked up again for each one.
    DayCalendar();
    // A time zone by its identifier ("Europe/Madrid", "UTC") and an ICU locale identifier
    // ("en_US", "de_DE"); an empty text stands for the process's. Throws std::invalid_argument
    // for a time zone ICU does not know.
    DayCalendar(std::string_view timeZone, std::string_view locale);

    // A calendar in the system's time zone as it is at this call (TZ, else /etc/localtime), so a
    // process that runs for days follows the user from zone to zone; the process's locale.
    // Calls share one calendar until the zone changes; each costs a look at TZ (and, without
    // it, at /etc/localtime), a new calendar only a change of zone.
    static DayCalendar current();

    std::string timeZone() const;
    std::string locale() const;

    // The number of the day (in the zone) that the instant falls on: consecutive days have
    // consecutive numbers. Nothing for a time that is not finite or lies more than 100 million
    // days from 1970 (as for every function below).
    std::optional<std::int64_t> dayNumber(Date date) const;
    // Both instants fall on one calendar day of the zone.
    bool isSameDay(Date a, Date b) const;
    // The first instant of the instant's day: midnight, or the first existing instant after it
    // when the zone skips midnight that day.
    std::optional<Date> startOfDay(Date date) const;
    // Whole calendar days from the day of `from` to the day of `to` (negative when `to` is on an
    // earlier day).
    std::optional<std::int64_t> daysBetween(Date from, Date to) const;
    // The day's abbreviated weekday name in the locale ("Mon" in English, "Di." in German).
    std::optional<std::string> abbreviatedWeekday(Date date) const;

private:
    struct Impl;
    std::shared_ptr<Impl> impl_;  // shared by copies; its calendar and formatter sit behind a lock
};

}  // namespace corvane
