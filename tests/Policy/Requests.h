// Permission requests as the hook decoder builds them, for the policy tests.
#pragma once

#include <optional>
#include <string>

#include "Model/PermissionRequest.h"

namespace corvane::testsupport {

inline PermissionRequest request(std::string tool, std::optional<std::string> target,
                                 std::optional<std::string> command = std::nullopt) {
    return PermissionRequest("req-1", std::move(tool), "Do something", std::nullopt, std::nullopt, std::move(command),
                             std::nullopt, std::move(target), std::nullopt, Date::fromSeconds(1'700'000'000));
}

// Claude Code's "Bash" tool: the command is both command and target.
inline PermissionRequest bash(const std::string& command) { return request("Bash", command, command); }

inline PermissionRequest bare(std::string tool) { return request(std::move(tool), std::nullopt, std::nullopt); }

}  // namespace corvane::testsupport
