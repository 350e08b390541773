/*
 * Maps agent kinds to raw strings, display names and two-character monograms. One table serves
 * both parsing and listing.
 */
#include "Model/AgentKind.h"

namespace corvane {

// The first two raw values reuse the hook source names, so a source string parses directly as a
// kind.
constexpr RawValueTable<AgentKind, 4> kAgentKindRawValues({
    {AgentKind::claudeCode, AgentSource::claudeCode},
    {AgentKind::codex, AgentSource::codex},
    {AgentKind::cursor, "cursor"},
    {AgentKind::unknown, "unknown"},
});

std::string_view toString(AgentKind kind) { return kAgentKindRawValues.toString(kind); }

template <>
std::optional<AgentKind> fromString<AgentKind>(std::string_view rawValue) {
    return kAgentKindRawValues.fromString(rawValue);
}

std::string_view displayName(AgentKind kind) {
    switch (kind) {
        case AgentKind::claudeCode: return "Claude Code";
        case AgentKind::codex: return "Codex";
        case AgentKind::cursor: return "Cursor";
        case AgentKind::unknown: return "Agent";
    }
    // Reached only for a value outside the four enumerators, such as one cast from an integer.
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

std::span<const AgentKind> allAgentKinds() {
    // The static array keeps the returned span valid after the call returns.
    static constexpr std::array<AgentKind, 4> kinds = kAgentKindRawValues.cases();
    return kinds;
}

}  // namespace corvane
