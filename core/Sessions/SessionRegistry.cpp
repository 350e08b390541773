#include "Sessions/SessionRegistry.h"

#include <algorithm>
#include <stdexcept>

#include "Foundation/FileSystem.h"
#include "Foundation/Locations.h"
#include "Foundation/Log.h"
#include "Foundation/Path.h"
#include "Foundation/SystemError.h"

namespace corvane {

std::string SessionRegistry::defaultFileURL(const Environment& environment) {
    return Locations::stateFile(environment, fileName);
}

std::optional<SessionState> SessionRegistry::load() const {
    std::optional<std::string> contents;
    try {
        contents = FileSystem::readFile(fileURL);
    } catch (const SystemError&) {
        return std::nullopt;  // unreadable counts as missing
    }
    if (!contents) return std::nullopt;
    try {
        return Json::decode<SessionState>(*contents);
    } catch (const std::exception& error) {
        Log::session().error("ignoring corrupt session cache at %{private}s: %{private}s",
                             {Log::privateValue(fileURL), Log::privateValue(error.what())});
        return std::nullopt;
    }
}

void SessionRegistry::save(const SessionState& state, const std::set<std::string, std::less<>>& excluding) const {
    const JsonOutput style{JsonStyle::prettySorted, true};
    const bool excludesAny = std::any_of(state.sessions.begin(), state.sessions.end(),
                                         [&](const auto& entry) { return excluding.contains(entry.second.id); });
    std::string contents;
    if (excludesAny) {
        SessionState kept;
        for (const auto& [key, session] : state.sessions) {
            if (!excluding.contains(session.id)) kept.sessions.emplace(key, session);
        }
        contents = Json::encode(kept, style);
    } else {
        contents = Json::encode(state, style);  // the usual case: no copy of large pending diffs
    }
    const std::string folder = Path::parent(fileURL);
    if (!folder.empty()) FileSystem::createDirectories(folder, 0700);
    // Private from the first byte: the temporary file is created with mode 0600 before it is
    // written and then renamed into place.
    FileSystem::writeFileAtomically(fileURL, contents, 0600);
}

}  // namespace corvane
