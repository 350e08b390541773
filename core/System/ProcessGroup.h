// The owner that CPU time is shown for: an application bundle, a command-line program, the
// simulator or a system service. Worked out from a process's executable path and name alone.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "Foundation/RawValue.h"

namespace corvane {

struct ProcessGroup {
    enum class Kind { app, program, simulator, system };

    // An application bundle on a path: its name without ".app" and the bundle's own path.
    struct AppBundle {
        std::string name;
        std::string path;
        bool operator==(const AppBundle&) const = default;
    };

    static constexpr std::array<std::string_view, 1> simulatorProcessNames = {"launchd_sim"};
    // Folder names (lower case) that hold versions of a program rather than name it.
    static constexpr std::array<std::string_view, 4> versionFolders = {"versions", "version", "bin", "current"};

    Kind kind = Kind::program;
    std::string name;
    std::optional<std::string> bundlePath;  // an application's outermost ".app" bundle

    // One group per kind and name: the bundle path takes no part, so one application seen at
    // two paths is one group.
    bool operator==(const ProcessGroup& other) const { return kind == other.kind && name == other.name; }

    static const ProcessGroup& simulator();        // simulator:Simulator
    static const ProcessGroup& spotlight();        // system:Spotlight
    static const ProcessGroup& virtualMachines();  // system:Virtual machines

    // The kind's raw value, ":" and the name ("system:Spotlight"); `description` is the same.
    std::string key() const;
    std::string description() const { return key(); }
    // The same kind and bundle path under another name.
    ProcessGroup renamed(std::string newName) const;

    // The group of a process from its executable path (nothing when unknown) and process name.
    static ProcessGroup owner(std::optional<std::string_view> path, std::string_view name);
    // The first (outermost) component ending in ".app" with a name before it, and its path.
    static std::optional<AppBundle> outermostApp(std::string_view path);
    // The last path component, or the nearest earlier one when the last reads as a version.
    static std::optional<std::string> programName(std::string_view path);
    // "1.2.3", "v2.0", "2.0-rc1", "1.": digits with at least one dot after an optional "v".
    static bool isVersion(std::string_view component);
};

std::string_view toString(ProcessGroup::Kind kind);
template <>
std::optional<ProcessGroup::Kind> fromString<ProcessGroup::Kind>(std::string_view rawValue);

}  // namespace corvane

template <>
struct std::hash<corvane::ProcessGroup> {
    std::size_t operator()(const corvane::ProcessGroup& group) const noexcept;
};

namespace corvane {

// A figure per group: CPU seconds of a window, or percent shares of the machine.
using PerGroup = std::unordered_map<ProcessGroup, double>;

}  // namespace corvane
