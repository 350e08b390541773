#include "Model/AgentKind.h"

namespace corvane {

namespace {
constexpr std::array<AgentKind, 4> kAllKinds = {AgentKind::claudeCode, AgentKind::codex, AgentKind::cursor,
                                                AgentKind::unknown};
}  // namespace

std::string_view toString(AgentKind kind) {
    switch (kind) {
        case AgentKind::claudeCode: return AgentSource::claudeCode;
        case AgentKind::codex: return AgentSource::codex;
        case AgentKind::cursor: return "cursor";
        case AgentKind::unknown: return "unknown";
    }
    return "unknown";
}

template <>
std::optional<AgentKind> fromString<AgentKind>(std::string_view rawValue) {
    for (AgentKind kind : kAllKinds) {
        if (toString(kind) == rawValue) return kind;
    }
    return std::nullopt;
}

std::string_view displayName(AgentKind kind) {
    switch (kind) {
        case AgentKind::claudeCode: return "Claude Code";
        case AgentKind::codex: return "Codex";
        case AgentKind::cursor: return "Cursor";
        case AgentKind::unknown: return "Agent";
    }
    return "Agent";
}

std::string_view monogram(AgentKind kind) {
    switch (kind) {
        case AgentKind::claudeCode: return "CC";
        case AgentKind::codex: return "Cx";
        case AgentKind::cursor: return "Cu";
        case AgentKind::unknown: return "\u00B7\u00B7";
    }
    return "\u00B7\u00B7";
}

std::span<const AgentKind> allAgentKinds() { return kAllKinds; }

}  // namespace corvane
