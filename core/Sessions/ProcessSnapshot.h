// One reading of the process table ("/bin/ps"): each process's id, parent, terminal and command
// line, and the walk up a process's ancestors to the first one that passes a test.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Foundation/ProcessRunner.h"

namespace corvane {

struct ProcessSnapshot {
    struct Entry {
        std::int32_t pid = 0;
        std::int32_t ppid = 0;
        // "/dev/" and the lister's terminal name (the name alone when it is a whole path); absent
        // without one.
        std::optional<std::string> tty{};
        std::string command{};  // as the lister prints it

        bool operator==(const Entry&) const = default;
    };

    // The output cap of one capture; a table that reaches it is not trusted.
    static constexpr std::size_t kMaxOutputBytes = 64 * 1024 * 1024;

    std::map<std::int32_t, Entry> byPID{};

    ProcessSnapshot() = default;
    // Keyed by pid; a later entry replaces an earlier one with the same id.
    explicit ProcessSnapshot(const std::vector<Entry>& entries);

    // Runs the lister and parses its output; nothing when it cannot be started, exits with a
    // status other than 0, is ended by a signal or runs past `timeoutSeconds` (it and its
    // process group are then ended).
    static std::optional<ProcessSnapshot> capture(double timeoutSeconds, const std::string& executable,
                                                  const std::vector<std::string>& arguments,
                                                  const ProcessRunner& runner = ProcessRunner::system());

    // Reads "pid ppid tty command" lines, without a header; lines that do not fit are skipped.
    // The terminal names "??" and "?" mean no terminal.
    static ProcessSnapshot parse(std::string_view text);

    std::optional<Entry> entry(std::int32_t pid) const;

    // The first of at most `maxHops` ancestors of `pid` (its parent first; the process itself
    // is never tested, nor are ids 1 and below) for which `test` holds. A missing entry along
    // the chain ends the walk.
    std::optional<Entry> ancestor(std::int32_t pid, int maxHops, const std::function<bool(const Entry&)>& test) const;

    bool operator==(const ProcessSnapshot&) const = default;
};

}  // namespace corvane
