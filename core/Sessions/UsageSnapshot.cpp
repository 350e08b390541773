/*
 * Reads the rate-limit windows from an agent's status-line JSON and round-trips the snapshot
 * through a JSON cache: parse builds each window with windowIn and keeps a snapshot only when at
 * least one window is present, while save and load go through JsonStore using the fromJson and
 * toJson pairs below, whose field names must agree.
 */
#include "Sessions/UsageSnapshot.h"

#include <nlohmann/json.hpp>

#include "Foundation/JsonStore.h"
#include "Foundation/Locations.h"

namespace corvane {

namespace {

constexpr std::string_view kCacheFileName = "usage.json";

// A window without a numeric used_percentage is dropped whole, while a missing or non-numeric
// resets_at only leaves the reset time empty.
std::optional<RateLimitWindow> windowIn(const nlohmann::json& limits, std::string_view key) {
    const auto window = limits.find(key);
    if (window == limits.end() || !window->is_object()) return std::nullopt;
    const auto used = window->find("used_percentage");
    if (used == window->end() || !used->is_number()) return std::nullopt;
    RateLimitWindow result;
    result.usedPercentage = used->get<double>();
    if (const auto resets = window->find("resets_at"); resets != window->end() && resets->is_number()) {
        result.resetsAt = Date::fromSeconds(resets->get<double>());
    }
    return result;
}

}  // namespace

// A window with no reset time is never rolled; one resetting exactly at `date` is.
bool RateLimitWindow::hasRolled(Date date) const { return resetsAt && *resetsAt <= date; }

std::optional<UsageSnapshot> UsageSnapshot::parse(std::string_view statusLineJSON, Date at) {
    nlohmann::json document;
    try {
        document = Json::parse(statusLineJSON);
    } catch (...) {
        return std::nullopt;
    }
    if (!document.is_object()) return std::nullopt;
    const auto limits = document.find("rate_limits");
    if (limits == document.end() || !limits->is_object()) return std::nullopt;
    // capturedAt is the caller's time, not anything from the document.
    UsageSnapshot snapshot{windowIn(*limits, "five_hour"), windowIn(*limits, "seven_day"), at};
    if (!snapshot.fiveHour && !snapshot.sevenDay) return std::nullopt;
    return snapshot;
}

void UsageSnapshot::save(const std::string& path) const {
    JsonStore::save(path, *this, JsonOutput{JsonStyle::compact, false});
}

std::optional<UsageSnapshot> UsageSnapshot::load(const std::string& path) {
    return JsonStore::load<UsageSnapshot>(path);
}

std::string UsageSnapshot::defaultCachePath(const Environment& environment) {
    return Locations::stateFile(environment, kCacheFileName);
}

void fromJson(const JsonReader& r, RateLimitWindow& out) {
    // Fields are read into a local and assigned at the end, so a read that throws leaves `out` as
    // it was.
    RateLimitWindow value;
    value.usedPercentage = r.required<double>("usedPercentage");
    value.resetsAt = r.optional<Date>("resetsAt");
    out = value;
}

void toJson(JsonWriter& w, const RateLimitWindow& value) {
    w.emptyObject();
    w.field("usedPercentage", value.usedPercentage);
    w.field("resetsAt", value.resetsAt);
}

void fromJson(const JsonReader& r, UsageSnapshot& out) {
    UsageSnapshot value;
    value.fiveHour = r.optional<RateLimitWindow>("fiveHour");
    value.sevenDay = r.optional<RateLimitWindow>("sevenDay");
    value.capturedAt = r.required<Date>("capturedAt");
    out = value;
}

void toJson(JsonWriter& w, const UsageSnapshot& value) {
    w.emptyObject();
    w.field("fiveHour", value.fiveHour);
    w.field("sevenDay", value.sevenDay);
    w.field("capturedAt", value.capturedAt);
}

}  // namespace corvane
