/*
 * Exercises the per-day helpers of CalendarDayAgenda against a Madrid calendar: reflectsNow says
 * whether a shown day is the current one, focusIndex picks the event of a day's list to bring into
 * view, and isPast says whether an event has ended. Each takes an optional day, with nullopt
 * standing for today, the current instant, and a DayCalendar whose time zone sets where days begin
 * and end.
 */
#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <vector>

#include "Calendar/CalendarDayAgenda.h"
#include "CalendarTestSupport.h"

namespace corvane {
namespace {

using CalendarDayAgenda::Event;
using CalendarTestSupport::utc;

// Built once on first use and shared by every test, so all days are compared in one zone.
const DayCalendar& madrid() {
    static const DayCalendar calendar("Europe/Madrid", "en_US");
    return calendar;
}

// 10 June 2024 in Madrid (UTC+2), at a local hour.
Date june10(int hour, int minute = 0) { return utc(2024, 6, 10, hour - 2, minute); }
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

TEST(CalendarDayAgendaTest, ReflectsNowOnlyForToday) {
    const Date now = june10(10);
    EXPECT_TRUE(CalendarDayAgenda::reflectsNow(std::nullopt, now, madrid()));
    EXPECT_TRUE(CalendarDayAgenda::reflectsNow(june10(0), now, madrid()));
    EXPECT_TRUE(CalendarDayAgenda::reflectsNow(june10(23, 59), now, madrid()));
    // 23:30 UTC is already the next day in Madrid.
    EXPECT_FALSE(CalendarDayAgenda::reflectsNow(utc(2024, 6, 10, 23, 30), now, madrid()));
    EXPECT_FALSE(CalendarDayAgenda::reflectsNow(june10(-1), now, madrid()));
    EXPECT_FALSE(CalendarDayAgenda::reflectsNow(Date{kNaN}, now, madrid()));
    // With no day given the answer is true without consulting now, so even a NaN now passes.
    EXPECT_TRUE(CalendarDayAgenda::reflectsNow(std::nullopt, Date{kNaN}, madrid()));
}

TEST(CalendarDayAgendaTest, FocusIsTheFirstTimedEventStillRunning) {
    const std::vector<Event> today = {
        {june10(0), june10(24), true},  // all day
        {june10(8), june10(9), false},  // ended at 9:00
        {june10(10), june10(11), false},
        {june10(11), june10(12), false},
    };
    EXPECT_EQ(CalendarDayAgenda::focusIndex(today, std::nullopt, june10(10), madrid()), 2u);
    EXPECT_EQ(CalendarDayAgenda::focusIndex(today, june10(7), june10(10), madrid()), 2u);
    // At 11:00 event 2 ends exactly now and no longer counts, so event 3 is picked; at 13:00
    // nothing is still running and the result falls back to 0.
    EXPECT_EQ(CalendarDayAgenda::focusIndex(today, std::nullopt, june10(11), madrid()), 3u);
    EXPECT_EQ(CalendarDayAgenda::focusIndex(today, std::nullopt, june10(13), madrid()), 0u);
    // A day other than today gives 0, as do an empty list and a NaN now.
    EXPECT_EQ(CalendarDayAgenda::focusIndex(today, june10(24 + 12), june10(10), madrid()), 0u);
    EXPECT_EQ(CalendarDayAgenda::focusIndex({}, std::nullopt, june10(10), madrid()), 0u);
    EXPECT_EQ(CalendarDayAgenda::focusIndex(today, std::nullopt, Date{kNaN}, madrid()), 0u);
}

TEST(CalendarDayAgendaTest, FocusSkipsEventsWhoseEndIsNotAfterNow) {
    const std::vector<Event> odd = {
        {june10(12), june10(9), false},  // ends before it starts, and before now
        {june10(9), Date{kNaN}, false},  // an end that is not a time
        {june10(9), june10(10), false},  // ends exactly now
        {june10(9), june10(10, 1), false},
    };
    // Index 0 ended before now despite its later start, 1 has a NaN end and 2 ends exactly at now,
    // so only index 3, ending a minute later, qualifies.
    EXPECT_EQ(CalendarDayAgenda::focusIndex(odd, std::nullopt, june10(10), madrid()), 3u);
}

TEST(CalendarDayAgendaTest, PastEvents) {
    const Date now = june10(10);
    struct Case {
        const char* name;
        Event event;
        std::optional<Date> day;
        bool past;
    };
    // All-day events and events on another day's list are not past even when their end is before
    // now; a NaN end is never past, while an end before the start still counts as past.
    const Case cases[] = {
        {"ends exactly now", {june10(9), now, false}, std::nullopt, true},
        {"ended earlier", {june10(8), june10(9), false}, std::nullopt, true},
        {"still running", {june10(9), june10(11), false}, std::nullopt, false},
        {"all-day that ended yesterday", {june10(-24), june10(0), true}, std::nullopt, false},
        {"ended, on a list of today given by date", {june10(8), june10(9), false}, june10(20), true},
        {"ended, on yesterday's list", {june10(-16), june10(-15), false}, june10(-12), false},
        {"ends before it starts", {june10(12), june10(9), false}, std::nullopt, true},
        {"end is not a time", {june10(9), Date{kNaN}, false}, std::nullopt, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CalendarDayAgenda::isPast(c.event, c.day, now, madrid()), c.past);
    }
}

}  // namespace
}  // namespace corvane
