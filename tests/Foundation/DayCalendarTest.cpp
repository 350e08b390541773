/*
 * Checks DayCalendar, which places Date instants, held as milliseconds since the Unix epoch, in
 * the calendar days of a named time zone and spells weekdays in a locale. Instants are built in
 * UTC by utc and compared with local midnights worked out by hand across daylight-saving changes
 * and skipped or repeated midnights. Instants that cannot be placed give empty optionals, unknown
 * zones make the constructor throw std::invalid_argument, and DayCalendar::current follows the TZ
 * variable, which TimeZoneVariableScope sets and restores around a test.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "Foundation/DayCalendar.h"

namespace corvane {
namespace {

// An instant given in UTC.
Date utc(int year, unsigned month, unsigned day, int hour = 0, int minute = 0, int second = 0) {
    using namespace std::chrono;
    const sys_days date{std::chrono::year{year} / std::chrono::month{month} / std::chrono::day{day}};
    const auto instant = date + hours{hour} + minutes{minute} + seconds{second};
    // Counts milliseconds from 1970-01-01 00:00 UTC, so utc(1970, 1, 2) is 86,400,000, handed to
    // Date as a double.
    return Date{static_cast<double>(duration_cast<milliseconds>(instant.time_since_epoch()).count())};
}

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInfinity = std::numeric_limits<double>::infinity();

TEST(DayCalendarTest, DaysFollowTheZoneNotUtc) {
    const DayCalendar madrid("Europe/Madrid", "en_US");
    const DayCalendar utcCalendar("UTC", "en_US");
    // 23:30 UTC on 30 March 2024 is 00:30 on the 31st in Madrid.
    const Date lateUtc = utc(2024, 3, 30, 23, 30);
    const Date noon31 = utc(2024, 3, 31, 12);
    // Madrid is UTC+1 then, so 23:30 UTC on the 30th is 00:30 on the 31st, the same local day as
    // noon on the 31st; in UTC they are a day apart.
    EXPECT_TRUE(madrid.isSameDay(lateUtc, noon31));
    EXPECT_FALSE(utcCalendar.isSameDay(lateUtc, noon31));
    EXPECT_EQ(madrid.daysBetween(lateUtc, noon31), 0);
    EXPECT_EQ(utcCalendar.daysBetween(lateUtc, noon31), 1);
    EXPECT_EQ(madrid.timeZone(), "Europe/Madrid");
    EXPECT_EQ(madrid.locale(), "en_US");
}

TEST(DayCalendarTest, StartOfDayAcrossDaylightSavingChanges) {
    const DayCalendar madrid("Europe/Madrid", "en_US");
    struct Case {
        const char* name;
        Date instant;
        Date start;
    };
    // Each start is local midnight given in UTC: 21:59 UTC on 31 March is 23:59 summer time
    // (UTC+2), yet that day began at 00:00 winter time, 23:00 UTC on the 30th; 22:59 UTC on 27
    // October is 23:59 winter time, and its day began at 00:00 summer time, 22:00 UTC on the 26th.
    const Case cases[] = {
        {"winter day", utc(2024, 1, 15, 10), utc(2024, 1, 14, 23)},
        {"spring forward (23 hours)", utc(2024, 3, 31, 21, 59), utc(2024, 3, 30, 23)},
        {"first day of summer time", utc(2024, 4, 1, 8), utc(2024, 3, 31, 22)},
        {"fall back (25 hours)", utc(2024, 10, 27, 22, 59), utc(2024, 10, 26, 22)},
        {"exactly midnight", utc(2024, 10, 26, 22), utc(2024, 10, 26, 22)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(madrid.startOfDay(c.instant), c.start);
    }
}

TEST(DayCalendarTest, DayDifferencesCountCalendarDaysNotSeconds) {
    const DayCalendar madrid("Europe/Madrid", "en_US");
    // From the start of 31 March to the start of 1 April is 23 hours, and still one day.
    const Date startOf31 = utc(2024, 3, 30, 23);
    const Date startOf1 = utc(2024, 3, 31, 22);
    // The two starts lie 82,800 seconds apart, under 86,400, so dividing seconds by a day's length
    // would give 0 where the calendar gives 1.
    EXPECT_LT(startOf1.secondsSince(startOf31), 86400);
    EXPECT_EQ(madrid.daysBetween(startOf31, startOf1), 1);
    EXPECT_EQ(madrid.daysBetween(startOf1, startOf31), -1);
    // 25 hours on the day the clocks go back: one day, not one day and a bit.
    EXPECT_EQ(madrid.daysBetween(utc(2024, 10, 26, 22), utc(2024, 10, 27, 23)), 1);
    // A minute before midnight to a minute after: the next day.
    EXPECT_EQ(madrid.daysBetween(utc(2024, 6, 1, 21, 59), utc(2024, 6, 1, 22, 1)), 1);
    // 2024 is a leap year, so noon to noon across it spans 366 days.
    EXPECT_EQ(madrid.daysBetween(utc(2024, 1, 1, 12), utc(2025, 1, 1, 12)), 366);
    ASSERT_TRUE(madrid.dayNumber(startOf31));
    EXPECT_EQ(*madrid.dayNumber(startOf1) - *madrid.dayNumber(startOf31), 1);
}

TEST(DayCalendarTest, ASkippedMidnightStartsTheDayAtTheFirstExistingInstant) {
    // São Paulo moved its clocks from 00:00 to 01:00 on 4 November 2018 (UTC-3 to UTC-2).
    const DayCalendar saoPaulo("America/Sao_Paulo", "pt_BR");
    const Date dayStart = utc(2018, 11, 4, 3);  // 01:00 local
    // 15:00 UTC is 13:00 local at UTC-2, and the day begins at 01:00 local because 00:00 never
    // happened that night.
    EXPECT_EQ(saoPaulo.startOfDay(utc(2018, 11, 4, 15)), dayStart);
    EXPECT_EQ(saoPaulo.startOfDay(dayStart), dayStart);
    // One second earlier is 23:59:59 on the 3rd.
    const Date lastSecondBefore = utc(2018, 11, 4, 2, 59, 59);
    EXPECT_FALSE(saoPaulo.isSameDay(lastSecondBefore, dayStart));
    EXPECT_EQ(saoPaulo.startOfDay(lastSecondBefore), utc(2018, 11, 3, 3));
    EXPECT_EQ(saoPaulo.daysBetween(lastSecondBefore, dayStart), 1);
}

TEST(DayCalendarTest, ARepeatedMidnightStartsTheDayAtTheFirstOfTheTwo) {
    // Havana moved its clocks from 01:00 back to 00:00 on 5 November 2023 (UTC-4 to UTC-5).
    const DayCalendar havana("America/Havana", "es_CU");
    // 18:00 UTC is 13:00 at UTC-5, and the day began at the first 00:00, still at UTC-4, which is
    // 04:00 UTC.
    EXPECT_EQ(havana.startOfDay(utc(2023, 11, 5, 18)), utc(2023, 11, 5, 4));
    // 05:30 UTC is 00:30 on the second pass through midnight, after the clocks went back at 05:00
    // UTC, so it shares the day that began at 04:00 UTC.
    EXPECT_TRUE(havana.isSameDay(utc(2023, 11, 5, 4), utc(2023, 11, 5, 5, 30)));
}

TEST(DayCalendarTest, AbbreviatedWeekdayInTheInjectedLocaleAndZone) {
    // 23:30 UTC on Sunday 31 March 2024: already Monday in Madrid, still Sunday in New York.
    const Date instant = utc(2024, 3, 31, 23, 30);
    struct Case {
        const char* zone;
        const char* locale;
        std::string weekday;
    };
    const Case cases[] = {
        {"Europe/Madrid", "en_US", "Mon"}, {"America/New_York", "en_US", "Sun"}, {"UTC", "en_GB", "Sun"},
        {"Europe/Madrid", "de_DE", "Mo."}, {"Europe/Madrid", "es_ES", "lun"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.zone) + " " + c.locale);
        // The spelling follows the locale, punctuation included, so the same Monday gives Mon, Mo.
        // and lun.
        EXPECT_EQ(DayCalendar(c.zone, c.locale).abbreviatedWeekday(instant), c.weekday);
    }
}

TEST(DayCalendarTest, TimesThatCannotBePlacedGiveNothing) {
    const DayCalendar calendar("UTC", "en_US");
    const Date valid = utc(2024, 5, 1);
    // 1e300 and -9e15 milliseconds lie beyond the far ends checked below, so like NaN and the
    // infinities they yield no day, and any query with such an operand, even isSameDay of an
    // instant with itself, gives nothing.
    for (const double bad : {kNaN, kInfinity, -kInfinity, 1e300, -9e15}) {
        SCOPED_TRACE(bad);
        const Date date{bad};
        EXPECT_FALSE(calendar.dayNumber(date));
        EXPECT_FALSE(calendar.startOfDay(date));
        EXPECT_FALSE(calendar.abbreviatedWeekday(date));
        EXPECT_FALSE(calendar.daysBetween(date, valid));
        EXPECT_FALSE(calendar.daysBetween(valid, date));
        EXPECT_FALSE(calendar.isSameDay(date, date));
    }
    // The far ends of the range still have days.
    EXPECT_TRUE(calendar.dayNumber(Date{8.64e15}));
    EXPECT_TRUE(calendar.startOfDay(Date{-8.64e15}));
}

TEST(DayCalendarTest, UnknownZoneIsRejected) {
    EXPECT_THROW(DayCalendar("Mars/Olympus_Mons", "en_US"), std::invalid_argument);
    EXPECT_THROW(DayCalendar("Europe/Madrid; rm -rf /", "en_US"), std::invalid_argument);
}

TEST(DayCalendarTest, ProcessDefaultsGiveAWorkingCalendar) {
    const DayCalendar& current = DayCalendar::current();
    EXPECT_FALSE(current.timeZone().empty());
    EXPECT_TRUE(current.dayNumber(utc(2024, 5, 1)));
    EXPECT_TRUE(current.abbreviatedWeekday(utc(2024, 5, 1)));
    EXPECT_EQ(DayCalendar::current().timeZone(), current.timeZone());
}

// Sets TZ for one test and puts back what was there.
class TimeZoneVariableScope {
public:
    // Remembers TZ as it was, or that it was unset, so the destructor can restore exactly that
    // state.
    TimeZoneVariableScope() {
        if (const char* value = std::getenv("TZ")) saved_ = value;
    }
    // Runs on every exit from the test, a failed ASSERT included, so later tests see the zone they
    // started with.
    ~TimeZoneVariableScope() {
        if (saved_)
            ::setenv("TZ", saved_->c_str(), 1);
        else
            ::unsetenv("TZ");
    }
    void set(const char* zone) const { ::setenv("TZ", zone, 1); }

private:
    std::optional<std::string> saved_;
};

TEST(DayCalendarTest, TheCurrentCalendarFollowsTheSystemZoneFromCallToCall) {
    const TimeZoneVariableScope variable;
    // 23:30 UTC on 30 March 2024 is already the 31st in Madrid, still the 30th in New York.
    const Date lateUtc = utc(2024, 3, 30, 23, 30);
    const Date noon31 = utc(2024, 3, 31, 12);

    variable.set("Europe/Madrid");
    // Held by value, before keeps Madrid after TZ changes, while each later call to current() and
    // the default constructor pick up New York.
    const DayCalendar before = DayCalendar::current();
    EXPECT_EQ(before.timeZone(), "Europe/Madrid");
    EXPECT_TRUE(before.isSameDay(lateUtc, noon31));

    variable.set("America/New_York");
    const DayCalendar after = DayCalendar::current();
    EXPECT_EQ(after.timeZone(), "America/New_York");
    // New York is UTC-4 then, so 23:30 UTC on the 30th is 19:30 on the 30th, a different day from
    // noon on the 31st.
    EXPECT_FALSE(after.isSameDay(lateUtc, noon31));
    EXPECT_EQ(DayCalendar().timeZone(), "America/New_York");
    // A calendar already handed out keeps the zone it was made in.
    EXPECT_EQ(before.timeZone(), "Europe/Madrid");

    variable.set("Europe/Madrid");
    EXPECT_EQ(DayCalendar::current().timeZone(), "Europe/Madrid");
}

TEST(DayCalendarTest, TheCurrentCalendarServesManyThreads) {
    const TimeZoneVariableScope variable;
    variable.set("Asia/Tokyo");
    const Date instant = utc(2024, 3, 30, 23, 30);
    const std::optional<std::int64_t> expected = DayCalendar("Asia/Tokyo", "en_US").dayNumber(instant);
    std::vector<std::thread> threads;
    // Each thread counts only in its own slot, so the counters need no lock and the final vector
    // shows which thread went wrong.
    std::vector<int> mismatches(4, 0);
    for (std::size_t t = 0; t < mismatches.size(); ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < 100; ++i) {
                if (DayCalendar::current().dayNumber(instant) != expected) ++mismatches[t];
            }
        });
    }
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(mismatches, std::vector<int>(4, 0));
}

TEST(DayCalendarTest, OneCalendarServesManyThreads) {
    const DayCalendar madrid("Europe/Madrid", "en_US");
    std::vector<std::thread> threads;
    std::vector<int> mismatches(4, 0);
    for (std::size_t t = 0; t < mismatches.size(); ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < 200; ++i) {
                // (i + t) % 28 picks days 1 to 28 of March; for t = 1 and i = 27 it is 0, giving 1
                // March and an expected difference of 0.
                const Date day = utc(2024, 3, 1 + static_cast<unsigned>((i + t) % 28), 12);
                if (madrid.daysBetween(utc(2024, 3, 1, 12), day) != static_cast<std::int64_t>((i + t) % 28)) {
                    ++mismatches[t];
                }
                if (!madrid.abbreviatedWeekday(day)) ++mismatches[t];
            }
        });
    }
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(mismatches, std::vector<int>(4, 0));
}

}  // namespace
}  // namespace corvane
