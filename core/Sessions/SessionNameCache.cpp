/*
 * Loads, updates and stores the session-name file as one JSON object of entries keyed by session
 * id. record reads the current file, replaces the id's entry, trims to kCapacity by recency and
 * saves the whole file compactly. When the save fails, it only tries to narrow the existing file's
 * mode.
 */
#include "Sessions/SessionNameCache.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>
#include <vector>

#include "Foundation/JsonStore.h"
#include "Foundation/Path.h"
#include "Sessions/UsageSnapshot.h"

namespace corvane {

namespace {

constexpr std::string_view kFileName = "session-names.json";

// Latest first; a time that is not a number sorts as the oldest, so the order stays strict.
double recency(const SessionNameCache::Entry& entry) {
    const double at = entry.at.millisecondsSince1970;
    // Mapping NaN to negative infinity keeps the comparator a strict weak order, which std::sort
    // needs, since a raw NaN compares false both ways.
    return std::isnan(at) ? -std::numeric_limits<double>::infinity() : at;
}

void keepLatest(std::map<std::string, SessionNameCache::Entry>& names, std::size_t capacity) {
    if (names.size() <= capacity) return;
    std::vector<std::map<std::string, SessionNameCache::Entry>::node_type> nodes;
    nodes.reserve(names.size());
    while (!names.empty()) nodes.push_back(names.extract(names.begin()));
    std::sort(nodes.begin(), nodes.end(),
              [](const auto& a, const auto& b) { return recency(a.mapped()) > recency(b.mapped()); });
    // With 201 entries, the 200 most recent survive. Among equal times, the unstable sort decides
    // which are kept.
    nodes.resize(capacity);
    for (auto& node : nodes) names.insert(std::move(node));
}

}  // namespace

std::string SessionNameCache::defaultPath(const Environment& environment) {
    return Path::join(Path::parent(UsageSnapshot::defaultCachePath(environment)), kFileName);
}

SessionNameCache SessionNameCache::load(const std::string& path, const FileInterface& files) {
    // A missing, unreadable or undecodable file falls back to an empty cache, and no logger is
    // passed.
    return JsonStore::load<SessionNameCache>(path, nullptr, {}, files).value_or(SessionNameCache{});
}

void SessionNameCache::record(const std::string& sessionID, const std::string& name, Date at, const std::string& path,
                              FileInterface& files) {
    SessionNameCache cache = load(path, files);
    cache.names.insert_or_assign(sessionID, Entry{name, at});
    keepLatest(cache.names, kCapacity);

    try {
        JsonStore::save(path, cache, JsonOutput{JsonStyle::compact, false}, files);
    } catch (const std::exception&) {
        // A file left from before is still narrowed to its owner; a link is never followed.
        try {
            // Only a regular file that is not a symbolic link gets its mode changed, and any error
            // here is swallowed so record never throws.
            if (files.isRegularFile(path) && !files.isSymbolicLink(path)) files.setFileMode(path, 0600);
        } catch (...) {
        }
    }
}

void fromJson(const JsonReader& r, SessionNameCache::Entry& out) {
    SessionNameCache::Entry value;
    value.name = r.required<std::string>("name");
    value.at = r.required<Date>("at");
    out = std::move(value);
}

void toJson(JsonWriter& w, const SessionNameCache::Entry& value) {
    w.emptyObject();
    w.field("name", value.name);
    w.field("at", value.at);
}

void fromJson(const JsonReader& r, SessionNameCache& out) {
    SessionNameCache value;
    value.names = r.required<std::map<std::string, SessionNameCache::Entry>>("names");
    out = std::move(value);
}

void toJson(JsonWriter& w, const SessionNameCache& value) {
    w.emptyObject();
    w.field("names", value.names);
}

}  // namespace corvane
