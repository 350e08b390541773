#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <string>

#include "Calendar/EventDayLabel.h"
#include "CalendarTestSupport.h"

namespace corvane {
namespace {

using CalendarTestSupport::utc;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

TEST(EventDayLabelTest, DaysRelativeToToday) {
    const DayCalendar madrid("Europe/Madrid", "en_US");
    // Wednesday 12 June 2024, 10:00 in Madrid (UTC+2).
    const Date now = utc(2024, 6, 12, 8);
    struct Case {
        const char* name;
        Date date;
        std::optional<std::string> label;
    };
    const Case cases[] = {
        {"later today", utc(2024, 6, 12, 21, 59), std::nullopt},
        {"earlier today", utc(2024, 6, 11, 22), std::nullopt},
        {"23:59 yesterday", utc(2024, 6, 11, 21, 59), "Yesterday"},
        {"start of yesterday", utc(2024, 6, 10, 22), "Yesterday"},
        {"tomorrow at midnight", utc(2024, 6, 12, 22), "Tomorrow"},
        {"two days ahead", utc(2024, 6, 14, 8), "Fri"},
        {"two days back", utc(2024, 6, 10, 8), "Mon"},
        {"a week ahead", utc(2024, 6, 19, 8), "Wed"},
        {"months away", utc(2024, 12, 25, 8), "Wed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(EventDayLabel::label(c.date, now, madrid, madrid), c.label);
    }
}

TEST(EventDayLabelTest, DaysAcrossADaylightSavingChange) {
    const DayCalendar madrid("Europe/Madrid", "en_US");
    // Saturday 30 March 2024, 23:00 in Madrid; the night is an hour short.
    const Date now = utc(2024, 3, 30, 22);
    EXPECT_EQ(EventDayLabel::label(utc(2024, 3, 31, 21, 30), now, madrid, madrid), "Tomorrow");  // 23:30
    EXPECT_EQ(EventDayLabel::label(utc(2024, 3, 31, 22, 30), now, madrid, madrid), "Mon");       // 00:30 on the 1st
    // From Sunday 00:30 back to 23:30 on Saturday, only an hour earlier.
    EXPECT_EQ(EventDayLabel::label(now, utc(2024, 3, 30, 23, 30), madrid, madrid), "Yesterday");
}

TEST(EventDayLabelTest, DaysComeFromTheCalendarAndTheWeekdayFromTheUser) {
    // In Tokyo (UTC+9) 20:00 UTC on Monday 10 June is already Tuesday 05:00.
    const DayCalendar tokyo("Asia/Tokyo", "ja_JP");
    const DayCalendar userInMadrid("Europe/Madrid", "de_DE");
    const Date now = utc(2024, 6, 9, 12);     // Sunday 21:00 in Tokyo
    const Date event = utc(2024, 6, 10, 20);  // Tuesday in Tokyo, Monday 22:00 in Madrid
    EXPECT_EQ(EventDayLabel::label(event, now, tokyo, userInMadrid), "Mo.");
    EXPECT_EQ(EventDayLabel::label(utc(2024, 6, 10, 12), now, tokyo, userInMadrid), "Tomorrow");
}

TEST(EventDayLabelTest, TimesThatAreNotNumbers) {
    const DayCalendar utcCalendar("UTC", "en_US");
    const Date now = utc(2024, 6, 12, 8);
    EXPECT_EQ(EventDayLabel::label(Date{kNaN}, now, utcCalendar, utcCalendar), std::nullopt);
    // Without a current day there is no count, so the weekday is all that can be said.
    EXPECT_EQ(EventDayLabel::label(now, Date{kNaN}, utcCalendar, utcCalendar), "Wed");
    EXPECT_EQ(EventDayLabel::label(Date{std::numeric_limits<double>::infinity()}, now, utcCalendar, utcCalendar),
              std::nullopt);
}

TEST(EventDayLabelTest, TheProcessCalendarNamesTheWeekdayByDefault) {
    const DayCalendar utcCalendar("UTC", "en_US");
    const Date now = utc(2024, 6, 12, 8);
    EXPECT_EQ(EventDayLabel::label(utc(2024, 6, 13, 8), now, utcCalendar), "Tomorrow");
    EXPECT_EQ(EventDayLabel::label(utc(2024, 6, 16, 12), now, utcCalendar),
              DayCalendar::current().abbreviatedWeekday(utc(2024, 6, 16, 12)));
}

}  // namespace
}  // namespace corvane
