/*
 * Reads and writes the session state file through JsonStore, as sorted, pretty JSON on save. save
 * can leave out sessions by id, and it copies the state only when one of those ids is actually
 * present.
 */
#include "Sessions/SessionRegistry.h"

#include <algorithm>
#include <stdexcept>

#include "Foundation/JsonStore.h"
#include "Foundation/Locations.h"

namespace corvane {

std::string SessionRegistry::defaultFilePath(const Environment& environment) {
    return Locations::stateFile(environment, fileName);
}

std::optional<SessionState> SessionRegistry::load() const {
    return JsonStore::load<SessionState>(filePath, &Log::session(), "session cache");
}

void SessionRegistry::save(const SessionState& state, const std::set<std::string, std::less<>>& excluding) const {
    const JsonOutput style{JsonStyle::prettySorted, true};
    // This scan checks for any excluded id first, so the common case can encode the state as it
    // is.
    const bool excludesAny = std::any_of(state.sessions.begin(), state.sessions.end(),
                                         [&](const auto& entry) { return excluding.contains(entry.second.id); });
    std::string contents;
    if (excludesAny) {
        SessionState kept;
        for (const auto& [key, session] : state.sessions) {
            // The filter matches each session's id field, not the map key it is stored under.
            if (!excluding.contains(session.id)) kept.sessions.emplace(key, session);
        }
        contents = Json::encode(kept, style);
    } else {
        contents = Json::encode(state, style);  // the usual case: no copy of large pending diffs
    }
    JsonStore::write(filePath, contents);
}

}  // namespace corvane
