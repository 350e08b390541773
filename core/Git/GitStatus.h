// The git state of the current project as the system widget shows it: branch, distance from the
// upstream, and how many entries changed.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace corvane {

struct GitStatus {
    std::optional<std::string> branch;  // absent on a detached head or when no head was read
    std::int64_t ahead = 0;             // commits ahead of the upstream
    std::int64_t behind = 0;            // commits behind it
    std::int64_t changed = 0;           // tracked entries with changes: ordinary, renamed or copied, unmerged
    std::int64_t untracked = 0;
    bool hasUpstream = false;

    bool operator==(const GitStatus&) const = default;

    // Nothing changed and nothing untracked (ahead and behind do not count).
    bool isClean() const { return changed == 0 && untracked == 0; }
    bool isDetached() const { return !branch.has_value(); }
};

}  // namespace corvane
