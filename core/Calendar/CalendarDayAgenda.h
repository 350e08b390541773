// The rules of a day's list of events: whether the list shows today, whether an event is over,
// and which event the list scrolls to. Days are those of the calendar passed in, in its zone.
#pragma once

#include <cstddef>
#include <optional>
#include <vector>

#include "Foundation/Date.h"
#include "Foundation/DayCalendar.h"

namespace corvane::CalendarDayAgenda {

struct Event {
    Date start{};
    Date end{};
    bool isAllDay = false;
    bool operator==(const Event&) const = default;
};

// `day` is an instant inside the day the list shows; absent means today.

// The list shows the day `now` falls on.
bool reflectsNow(std::optional<Date> day, Date now, const DayCalendar& calendar);
// An event on a list of today that has ended (its end at or before now); never an all-day event,
// and nothing on another day's list.
bool isPast(const Event& event, std::optional<Date> day, Date now, const DayCalendar& calendar);
// On today's list, the first event in list order that is not all-day and ends after now; 0 when
// there is none, and on another day's list.
std::size_t focusIndex(const std::vector<Event>& events, std::optional<Date> day, Date now,
                       const DayCalendar& calendar);

}  // namespace corvane::CalendarDayAgenda
