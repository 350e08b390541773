// The coding agents the system knows by kind; the raw value is the agents' own name for
// themselves on the bridge and in stored sessions.
#pragma once

#include <array>
#include <optional>
#include <span>
#include <string_view>

#include "Foundation/RawValue.h"

namespace corvane {

enum class AgentKind { claudeCode, codex, cursor, unknown };

// The source names of the agents' hook calls ("--source", the payloads' source, the adapters'
// registry keys), which are also their kinds' raw values.
namespace AgentSource {
inline constexpr std::string_view claudeCode = "claude-code";
inline constexpr std::string_view codex = "codex";
}  // namespace AgentSource

std::string_view toString(AgentKind kind);
template <>
std::optional<AgentKind> fromString<AgentKind>(std::string_view rawValue);

// The name shown to the user ("Claude Code", "Codex", "Cursor", "Agent").
std::string_view displayName(AgentKind kind);
// Two characters that stand for the agent where there is no room for its name.
std::string_view monogram(AgentKind kind);
// Every kind, in declaration order.
std::span<const AgentKind> allAgentKinds();

}  // namespace corvane
