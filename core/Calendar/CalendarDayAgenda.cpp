/*
 * Answers three questions about one day's event list: whether it shows today, which events are
 * over, and where it scrolls to. Each of them first checks `reflectsNow`.
 */
#include "Calendar/CalendarDayAgenda.h"

namespace corvane::CalendarDayAgenda {

bool reflectsNow(std::optional<Date> day, Date now, const DayCalendar& calendar) {
    return !day || calendar.isSameDay(*day, now);
}

bool isPast(const Event& event, std::optional<Date> day, Date now, const DayCalendar& calendar) {
    if (event.isAllDay || !reflectsNow(day, now, calendar)) return false;
    // An event that ends exactly at now counts as past.
    return event.end <= now;
}

std::size_t focusIndex(const std::vector<Event>& events, std::optional<Date> day, Date now,
                       const DayCalendar& calendar) {
    if (!reflectsNow(day, now, calendar)) return 0;
    for (std::size_t index = 0; index < events.size(); ++index) {
        // Events are scanned in the given order, not sorted by end.
        if (!events[index].isAllDay && events[index].end > now) return index;
    }
    return 0;
}

}  // namespace corvane::CalendarDayAgenda
