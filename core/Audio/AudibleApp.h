// An application currently producing sound, with its sound-producing processes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace corvane {

struct AudibleApp {
    std::string bundleID{};
    std::vector<std::int32_t> pids{};  // ascending
    std::string name{};                // the display name

    AudibleApp() = default;
    // Stores the process identifiers in ascending order, whatever order they come in.
    AudibleApp(std::string bundleID, std::vector<std::int32_t> pids, std::string name);

    bool operator==(const AudibleApp&) const = default;

    const std::string& id() const { return bundleID; }
};

}  // namespace corvane
