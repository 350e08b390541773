// Keeps the session list across restarts in one private JSON file, "sessions.json" in the
// state folder. Loading never fails and never touches the file; saving replaces it whole.
#pragma once

#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "Foundation/Environment.h"
#include "Sessions/SessionState.h"

namespace corvane {

struct SessionRegistry {
    static constexpr std::string_view fileName = "sessions.json";

    std::string filePath{};  // the file read and written

    bool operator==(const SessionRegistry&) const = default;

    // "sessions.json" in the state folder ("CORVANE_STATE_HOME" whenever it is set).
    static std::string defaultFilePath(const Environment& environment = Environment::process());

    // The stored sessions; nothing when the file is missing or unreadable (silently) or cannot
    // be decoded (with one error on the session logger, path and error marked private). The
    // file is left as it is either way.
    std::optional<SessionState> load() const;

    // Writes the state less the excluded sessions, pretty-printed with sorted keys, atomically
    // with mode 0600, creating missing folders with mode 0700. Throws the first failure.
    void save(const SessionState& state, const std::set<std::string, std::less<>>& excluding = {}) const;
};

}  // namespace corvane
