#include "Foundation/DayCalendar.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unicode/gregocal.h>
#include <unicode/locid.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>
#include <unicode/unistr.h>

#include <cmath>
#include <cstdlib>
#include <mutex>
#include <stdexcept>

#include "Foundation/SystemCall.h"

namespace corvane {

namespace {

// 100 million days either side of 1970, well inside the range ICU's calendars compute.
constexpr double kLimitMilliseconds = 8.64e15;

bool isInRange(Date date) { return std::fabs(date.millisecondsSince1970) <= kLimitMilliseconds; }  // NaN fails

void requireSuccess(UErrorCode status, const char* what) {
    if (U_FAILURE(status)) throw std::runtime_error(std::string(what) + ": " + u_errorName(status));
}

std::string utf8(const icu::UnicodeString& text) {
    std::string out;
    text.toUTF8String(out);
    return out;
}

// Where the system's zone is read from.
constexpr const char* kZoneFile = "/etc/localtime";

// ICU's look at the host's zone keeps what it finds in globals of its own; its callers here take turns.
std::mutex hostZoneLock;

// The system's zone as it is now: ICU reads TZ and /etc/localtime again, where createDefault
// keeps the zone it found first for the life of the process.
std::unique_ptr<icu::TimeZone> hostZone() {
    const std::lock_guard<std::mutex> guard(hostZoneLock);
    return std::unique_ptr<icu::TimeZone>(icu::TimeZone::detectHostTimeZone());
}

// What the system's zone is read from, in few enough calls to look at on every use: TZ when it
// is set and not empty (nothing else counts then), else /etc/localtime's link text or, for a
// copied file, which file it is and when it last changed. The same text, the same zone.
std::string hostZoneSource() {
    const char* variable = std::getenv("TZ");
    if (variable != nullptr && *variable != '\0') return std::string("TZ=") + variable;
    int error = 0;
    if (std::optional<std::string> link = SystemCall::readLinkAt(AT_FDCWD, kZoneFile, error)) return "link=" + *link;
    struct stat status {};
    if (::stat(kZoneFile, &status) != 0) return "none";
    return "file=" + std::to_string(status.st_dev) + ":" + std::to_string(status.st_ino) + ":" +
           std::to_string(status.st_size) + ":" + std::to_string(status.st_mtim.tv_sec) + "." +
           std::to_string(status.st_mtim.tv_nsec) + ":" + std::to_string(status.st_ctim.tv_sec) + "." +
           std::to_string(status.st_ctim.tv_nsec);
}

std::unique_ptr<icu::TimeZone> makeZone(std::string_view identifier) {
    if (identifier.empty()) return hostZone();
    const icu::UnicodeString id =
        icu::UnicodeString::fromUTF8(icu::StringPiece(identifier.data(), static_cast<std::int32_t>(identifier.size())));
    std::unique_ptr<icu::TimeZone> zone(icu::TimeZone::createTimeZone(id));
    icu::UnicodeString resolved;
    if (!zone || zone->getID(resolved) == icu::UnicodeString(UCAL_UNKNOWN_ZONE_ID)) {
        throw std::invalid_argument("unknown time zone \"" + std::string(identifier) + "\"");
    }
    return zone;
}

icu::Locale makeLocale(std::string_view identifier) {
    if (identifier.empty()) return icu::Locale::getDefault();
    return icu::Locale(std::string(identifier).c_str());
}

}  // namespace

struct DayCalendar::Impl {
    std::mutex lock;  // ICU calendars and formatters keep state between calls
    std::unique_ptr<icu::GregorianCalendar> calendar;
    std::unique_ptr<icu::SimpleDateFormat> weekday;
    icu::Locale locale;

    Impl(std::string_view zoneIdentifier, std::string_view localeIdentifier) : locale(makeLocale(localeIdentifier)) {
        const std::unique_ptr<icu::TimeZone> zone = makeZone(zoneIdentifier);
        UErrorCode status = U_ZERO_ERROR;
        calendar = std::make_unique<icu::GregorianCalendar>(*zone, icu::Locale::getRoot(), status);
        requireSuccess(status, "creating a calendar");
        // Midnight that does not exist starts the day at the first instant after the gap; a
        // midnight that happens twice starts it at the first of the two.
        calendar->setSkippedWallTimeOption(UCAL_WALLTIME_NEXT_VALID);
        calendar->setRepeatedWallTimeOption(UCAL_WALLTIME_FIRST);
        weekday = std::make_unique<icu::SimpleDateFormat>(icu::UnicodeString(u"EEE"), locale, status);
        requireSuccess(status, "creating a weekday formatter");
        weekday->setTimeZone(*zone);
    }

    // The zone's local day number (ICU's Julian day) of an instant already checked for range.
    std::int64_t julianDay(Date date) {
        UErrorCode status = U_ZERO_ERROR;
        calendar->setTime(date.millisecondsSince1970, status);
        const std::int32_t day = calendar->get(UCAL_JULIAN_DAY, status);
        requireSuccess(status, "reading a calendar day");
        return day;
    }
};

DayCalendar::DayCalendar() : DayCalendar({}, {}) {}

DayCalendar::DayCalendar(std::string_view timeZone, std::string_view locale)
    : impl_(std::make_shared<Impl>(timeZone, locale)) {}

DayCalendar DayCalendar::current() {
    // The calendar of the zone last seen, and what that zone was read from. Making a calendar
    // costs far more than looking at the source, so one is made only when the source changes.
    static std::mutex lock;
    static std::string source;
    static std::optional<DayCalendar> calendar;
    const std::lock_guard<std::mutex> guard(lock);
    std::string now = hostZoneSource();
    if (!calendar || now != source) {
        calendar = DayCalendar();
        source = std::move(now);
    }
    return *calendar;
}

std::string DayCalendar::timeZone() const {
    const std::lock_guard<std::mutex> guard(impl_->lock);
    icu::UnicodeString id;
    return utf8(impl_->calendar->getTimeZone().getID(id));
}

std::string DayCalendar::locale() const { return impl_->locale.getName(); }

std::optional<std::int64_t> DayCalendar::dayNumber(Date date) const {
    if (!isInRange(date)) return std::nullopt;
    const std::lock_guard<std::mutex> guard(impl_->lock);
    return impl_->julianDay(date);
}

bool DayCalendar::isSameDay(Date a, Date b) const {
    const std::optional<std::int64_t> dayA = dayNumber(a);
    const std::optional<std::int64_t> dayB = dayNumber(b);
    return dayA && dayB && *dayA == *dayB;
}

std::optional<Date> DayCalendar::startOfDay(Date date) const {
    if (!isInRange(date)) return std::nullopt;
    const std::lock_guard<std::mutex> guard(impl_->lock);
    icu::GregorianCalendar& calendar = *impl_->calendar;
    UErrorCode status = U_ZERO_ERROR;
    calendar.setTime(date.millisecondsSince1970, status);
    const std::int32_t year = calendar.get(UCAL_EXTENDED_YEAR, status);
    const std::int32_t month = calendar.get(UCAL_MONTH, status);
    const std::int32_t day = calendar.get(UCAL_DATE, status);
    requireSuccess(status, "reading a calendar day");
    calendar.clear();
    calendar.set(UCAL_EXTENDED_YEAR, year);
    calendar.set(UCAL_MONTH, month);
    calendar.set(UCAL_DATE, day);
    const UDate start = calendar.getTime(status);
    requireSuccess(status, "finding the start of a day");
    return Date{start};
}

std::optional<std::int64_t> DayCalendar::daysBetween(Date from, Date to) const {
    const std::optional<std::int64_t> fromDay = dayNumber(from);
    const std::optional<std::int64_t> toDay = dayNumber(to);
    if (!fromDay || !toDay) return std::nullopt;
    return *toDay - *fromDay;
}

std::optional<std::string> DayCalendar::abbreviatedWeekday(Date date) const {
    if (!isInRange(date)) return std::nullopt;
    const std::lock_guard<std::mutex> guard(impl_->lock);
    icu::UnicodeString name;
    impl_->weekday->format(date.millisecondsSince1970, name);
    return utf8(name);
}

}  // namespace corvane
