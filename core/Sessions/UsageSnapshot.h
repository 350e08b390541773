// The agent's rate-limit usage as its status-line input reports it (a five-hour and a seven-day
// window), and the usage cache "usage.json" in the state folder where the hook tool keeps it.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "Foundation/Bytes.h"
#include "Foundation/Date.h"
#include "Foundation/Environment.h"
#include "Foundation/Json.h"

namespace corvane {

struct RateLimitWindow {
    double usedPercentage = 0;  // as the agent reports it; no range is enforced
    std::optional<Date> resetsAt{};

    // True when the window has a reset time at or before `date`.
    bool hasRolled(Date date) const;

    bool operator==(const RateLimitWindow&) const = default;
};

struct UsageSnapshot {
    std::optional<RateLimitWindow> fiveHour{};
    std::optional<RateLimitWindow> sevenDay{};
    Date capturedAt{};

    // The windows of a status-line document ("rate_limits" → "five_hour" / "seven_day"); nothing
    // when it is not a JSON object or carries neither window. Never throws.
    static std::optional<UsageSnapshot> parse(std::string_view statusLineJSON, Date at);

    // Writes the cache at `path` (compact JSON, dates in milliseconds since 1970) atomically with
    // mode 0600, creating missing folders with 0700. Throws EncodeError or SystemError.
    void save(const std::string& path) const;
    // The cache at `path`; nothing when it is missing, unreadable or does not decode.
    static std::optional<UsageSnapshot> load(const std::string& path);
    // "usage.json" in the state folder.
    static std::string defaultCachePath(const Environment& environment = Environment::process());

    bool operator==(const UsageSnapshot&) const = default;
};

void fromJson(const JsonReader& r, RateLimitWindow& out);
void toJson(JsonWriter& w, const RateLimitWindow& value);
void fromJson(const JsonReader& r, UsageSnapshot& out);
void toJson(JsonWriter& w, const UsageSnapshot& value);

}  // namespace corvane
