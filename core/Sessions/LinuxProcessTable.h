// The process table as Linux keeps it under /proc, read one process at a time: the id, parent,
// terminal and command line that `ps -axo pid=,ppid=,tty=,command=` shows, without listing and
// parsing the whole table to learn about a handful of processes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Sessions/ProcessSnapshot.h"

namespace corvane::LinuxProcessTable {

// Where the kernel's process and device folders are; tests hand in folders of their own.
struct Folders {
    std::string proc = "/proc";
    std::string dev = "/dev";

    bool operator==(const Folders&) const = default;
};

// The most of a command line that is read; /bin/ps cuts its lines at about the same length.
inline constexpr std::size_t maxCommandBytes = 128 * 1024;

// One process as /bin/ps shows it, as `ProcessSnapshot::parse` would read ps's line: the
// terminal as "/dev/" and ps's name for it (absent where ps shows "?"), the command as `command`
// gives it. Nothing when the process has ended or cannot be read (another user's, with /proc
// mounted "hidepid").
std::optional<ProcessSnapshot::Entry> entry(std::int32_t pid, const Folders& folders = {});

// The process and at most `maxHops` of its ancestors with ids above 1: everything that
// `ProcessSnapshot::ancestor` with the same `maxHops` can look at. The walk ends at the first
// ancestor that cannot be read, as a gap in a full table ends the search. Nothing when the
// process itself cannot be read.
std::optional<ProcessSnapshot> lineage(std::int32_t pid, int maxHops, const Folders& folders = {});

// The parent of a process, as its status tells it; nothing when the process has ended or cannot
// be read.
std::optional<std::int32_t> parent(std::int32_t pid, const Folders& folders = {});

// The arguments a process was started with, as "/proc/<pid>/cmdline" holds them (at most
// `maxCommandBytes` of them), the program's name first; none at all for a kernel thread or a
// process that is ending, nothing when the process has ended or cannot be read.
std::optional<std::vector<std::string>> arguments(std::int32_t pid, const Folders& folders = {});

// The command column of a process, as /bin/ps shows it in a UTF-8 locale and without the spaces
// ps puts in front: its arguments ("/proc/<pid>/cmdline", each ended by a zero byte) joined by
// spaces, line feeds shown as spaces and what cannot be shown as "?"; "?" when every argument
// is empty; "[" `name` "]" when there are no arguments at all (a kernel thread, or a process
// that is ending), followed by " <defunct>" for a zombie.
std::string command(std::string_view arguments, std::string_view name, bool zombie);

}  // namespace corvane::LinuxProcessTable
