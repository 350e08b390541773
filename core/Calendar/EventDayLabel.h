// An event's day in words relative to today: "Yesterday", "Tomorrow" or the abbreviated weekday,
// and nothing for today.
#pragma once

#include <optional>
#include <string>

#include "Foundation/Date.h"
#include "Foundation/DayCalendar.h"

namespace corvane::EventDayLabel {

// Days are counted in `calendar`; the weekday is named in the user's locale and zone
// (`userCalendar`), which need not be those of `calendar`. Nothing for a date on the day of
// `now`, and nothing when the date cannot be placed on a calendar (not a finite time).
std::optional<std::string> label(Date date, Date now, const DayCalendar& calendar, const DayCalendar& userCalendar);
// As above, with the weekday named in the process's locale and zone.
std::optional<std::string> label(Date date, Date now, const DayCalendar& calendar);

}  // namespace corvane::EventDayLabel
