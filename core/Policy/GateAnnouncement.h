// The one spoken sentence that announces a held permission request or agent question.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "Policy/RiskAssessor.h"

namespace corvane {

class PermissionRequest;

namespace GateAnnouncement {

// Longest question or summary read out, in user-perceived characters.
inline constexpr std::size_t clampLimit = 100;

// E.g. "Claude Code needs permission: Run git push --force. Risky — force push. Press ⌥Space to
// answer."
std::string text(std::string_view agent, const PermissionRequest& request,
                 const std::optional<RiskAssessor::Risk>& risk, const std::optional<std::string>& hotkey);

}  // namespace GateAnnouncement
}  // namespace corvane
