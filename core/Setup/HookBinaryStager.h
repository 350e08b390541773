// The agents' configuration names a staged copy of the hook relay tool at a fixed place in the
// home folder, never the copy that ships beside the set-up tool. This finds the shipped tool,
// stages it, and replaces a staged copy that differs from it. Every file is reached through
// `files`, the real file system unless a test hands in another.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Foundation/Date.h"
#include "Foundation/Environment.h"
#include "Foundation/FileInterface.h"

namespace corvane::HookBinaryStager {

inline constexpr std::string_view binaryName = "corvane-hook";

// ".corvane/bin/corvane-hook" in the environment's home folder.
std::string defaultStagedPath(const Environment& environment = Environment::process());

// The hook tool beside an executable (every link in its path resolved first), when a regular
// file is there.
std::optional<std::string> locateSourceHook(const std::optional<std::string>& executable,
                                            const FileInterface& files = FileInterface::real());

// Puts a copy of `source` at `destination` with mode 0755 and gives `destination`. The copy is
// made beside the destination and renamed over it, so a staged tool is always whole; when both
// name the same file nothing is copied, and the file gets that mode only when it cannot be run.
// The destination's folder is created with 0700, and an existing one that others could write to
// is made private first. Throws SystemError or ConfigurationError; the previous staged copy then
// stays, and a source that cannot be read is found out before any folder is made.
// Copies of the tool a run killed before it could clean up left beside the destination, once
// older than a minute by `clock`, are taken away first.
std::string stage(const std::string& source, const std::string& destination,
                  FileInterface& files = FileInterface::real(), const Clock& clock = *SystemClock::shared());

// What staging changed, so that an install that fails after it can take it back.
struct Staged {
    std::string path;                        // the staged tool
    bool made = false;                       // no tool was staged there before
    std::optional<std::string> replaced{};   // the bytes of another tool staged there before
    mode_t replacedMode = 0;                 // and its permission bits
    std::vector<std::string> madeFolders{};  // the folders made for it, the outermost first

    bool operator==(const Staged&) const = default;
};
// Stages like `stage`, noting what it changed.
Staged stageRevertibly(const std::string& source, const std::string& destination,
                       FileInterface& files = FileInterface::real(), const Clock& clock = *SystemClock::shared());
// Takes back what staging changed: a tool staged where none was goes, with the folders made for
// it that are left empty; one that replaced another tool gives the place back to its bytes and
// bits. What cannot be taken back stays, and is no error.
void revert(const Staged& staged, FileInterface& files = FileInterface::real());

// True unless both files can be read and hold the same bytes.
bool isOutdated(const std::string& source, const std::string& destination,
                const FileInterface& files = FileInterface::real());

// Restages from the tool beside `executable` when a staged copy exists and differs from it;
// true when it did. Never creates a staged copy where there was none. Throws like stage.
bool refreshIfInstalled(const std::optional<std::string>& executable, const std::string& destination,
                        FileInterface& files = FileInterface::real());

}  // namespace corvane::HookBinaryStager
