// The names users gave their agent sessions, "session-names.json" beside the usage cache: the
// hook tool's status-line relay records them, the companion reads them.
#pragma once

#include <cstddef>
#include <map>
#include <string>

#include "Foundation/Date.h"
#include "Foundation/Environment.h"
#include "Foundation/FileInterface.h"
#include "Foundation/Json.h"

namespace corvane {

struct SessionNameCache {
    struct Entry {
        std::string name{};
        Date at{};  // when the name was recorded

        bool operator==(const Entry&) const = default;
    };

    // The most names the file keeps; the most recently recorded stay.
    static constexpr std::size_t kCapacity = 200;

    std::map<std::string, Entry> names{};  // by session id

    // "session-names.json" in the folder of the usage cache.
    static std::string defaultPath(const Environment& environment = Environment::process());
    // The cache at `path`, or an empty one when the file is missing, unreadable or does not
    // decode. Never throws and logs nothing.
    static SessionNameCache load(const std::string& path, const FileInterface& files = FileInterface::real());
    // Records one name (replacing the id's earlier one), keeps the latest kCapacity names and
    // rewrites the file atomically with mode 0600. Never throws; a failed write leaves the
    // previous file in place.
    static void record(const std::string& sessionID, const std::string& name, Date at, const std::string& path,
                       FileInterface& files = FileInterface::real());

    bool operator==(const SessionNameCache&) const = default;
};

void fromJson(const JsonReader& r, SessionNameCache::Entry& out);
void toJson(JsonWriter& w, const SessionNameCache::Entry& value);
void fromJson(const JsonReader& r, SessionNameCache& out);
void toJson(JsonWriter& w, const SessionNameCache& value);

}  // namespace corvane
