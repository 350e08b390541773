/*
 * Labels an event's day relative to now, counting days in one calendar and naming the weekday in
 * another.
 */
#include "Calendar/EventDayLabel.h"

namespace corvane::EventDayLabel {

std::optional<std::string> label(Date date, Date now, const DayCalendar& calendar, const DayCalendar& userCalendar) {
    if (calendar.isSameDay(date, now)) return std::nullopt;
    const std::optional<std::int64_t> days = calendar.daysBetween(now, date);
    // An absent day count equals neither -1 nor 1.
    if (days == -1) return "Yesterday";
    if (days == 1) return "Tomorrow";
    return userCalendar.abbreviatedWeekday(date);
}

std::optional<std::string> label(Date date, Date now, const DayCalendar& calendar) {
    return label(date, now, calendar, DayCalendar::current());
}

}  // namespace corvane::EventDayLabel
