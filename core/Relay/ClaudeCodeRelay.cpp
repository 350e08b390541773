/*
 * Turns a decision for a waiting hook into the compact, key-sorted JSON that the agent reads on
 * standard output. It also reads the agent's project folder and process id from the hook's
 * environment. Only the two waiting events get a reply, each built by its own helper.
 */
#include "Relay/ClaudeCodeRelay.h"

#include <limits>
#include <nlohmann/json.hpp>

#include "Foundation/Json.h"
#include "Foundation/TextUtf8.h"

namespace corvane {

namespace {

// The reason sent when the directive carries none. deferToAgent gets "", but preToolUseReply
// returns before it is ever asked for that action.
std::string defaultReason(HookDirective::Action action) {
    switch (action) {
        case HookDirective::Action::allow: return "Approved from Corvane";
        case HookDirective::Action::deny: return "Denied from Corvane";
        case HookDirective::Action::ask: return "No decision from Corvane — using the normal permission flow";
        case HookDirective::Action::deferToAgent: break;
    }
    return "";
}

std::optional<nlohmann::json> preToolUseReply(const HookDirective& directive) {
    // Deferring prints nothing, so the agent's own permission flow decides.
    if (directive.action == HookDirective::Action::deferToAgent) return std::nullopt;
    return nlohmann::json{{"hookSpecificOutput",
                           {{"hookEventName", "PreToolUse"},
                            {"permissionDecision", std::string(toString(directive.action))},
                            {"permissionDecisionReason", directive.reason.value_or(defaultReason(directive.action))}}}};
}

// Only allow and deny give a reply, and only deny carries a message. For ask and deferToAgent
// nothing is printed and the agent's own prompt stays.
std::optional<nlohmann::json> permissionRequestReply(const HookDirective& directive) {
    nlohmann::json decision;
    switch (directive.action) {
        case HookDirective::Action::allow: decision = {{"behavior", "allow"}}; break;
        case HookDirective::Action::deny:
            decision = {{"behavior", "deny"}, {"message", directive.reason.value_or("Denied from Corvane")}};
            break;
        case HookDirective::Action::ask:
        case HookDirective::Action::deferToAgent: return std::nullopt;
    }
    return nlohmann::json{{"hookSpecificOutput", {{"decision", decision}, {"hookEventName", "PermissionRequest"}}}};
}

}  // namespace

AgentRelay::Identity ClaudeCodeRelay::identity() const { return {AgentKind::claudeCode, std::string(kSource)}; }

bool ClaudeCodeRelay::isBlocking(const std::optional<std::string>& eventName) const {
    return eventName == "PreToolUse" || eventName == "PermissionRequest";
}

std::optional<Bytes> ClaudeCodeRelay::directiveOutput(const HookDirective& directive,
                                                      const std::optional<std::string>& eventName) const {
    std::optional<nlohmann::json> reply;
    if (eventName == "PreToolUse") {
        reply = preToolUseReply(directive);
    } else if (eventName == "PermissionRequest") {
        reply = permissionRequestReply(directive);
    }
    // Other events, and actions with no reply for this event, print nothing.
    if (!reply) return std::nullopt;
    // Any exception while serialising also ends in no output rather than leaving the hook call.
    try {
        return bytesOf(Json::dump(*reply, JsonOutput{JsonStyle::compactSorted, false}));
    } catch (...) {
        return std::nullopt;
    }
}

bool ClaudeCodeRelay::matchesProcess(std::string_view command) const {
    // Two names cover both forms: the program itself, or an interpreter followed by the script.
    // "/usr/local/bin/node /opt/x/claude --resume" gives {"node", "claude"} and matches.
    const auto names = commandBaseNames(command, 2);
    // The package's native program is installed as "claude.exe" beside the "claude" launcher.
    if (names[0] == "claude" || names[0] == "claude.exe") return true;
    return (names[0] == "node" || names[0] == "bun" || names[0] == "deno") && names[1] == "claude";
}

std::optional<std::string> ClaudeCodeRelay::projectRoot(const Environment& environment) const {
    return nonEmpty(environment, "CLAUDE_PROJECT_DIR");
}

std::optional<std::int32_t> ClaudeCodeRelay::processID(const Environment& environment) const {
    const std::optional<std::string> text = environment.get("CLAUDE_PID");
    // More than 10 characters cannot be a 32-bit id (2147483647 has 10 digits). The cap also keeps
    // the 64-bit sum from overflowing.
    if (!text || text->empty() || text->size() > 10) return std::nullopt;
    std::int64_t value = 0;
    for (const char c : *text) {
        if (!Text::isAsciiDigit(c)) return std::nullopt;
        value = value * 10 + (c - '0');
    }
    // Rejects 0 and 10-digit values above the 32-bit maximum, such as "9999999999".
    if (value < 1 || value > std::numeric_limits<std::int32_t>::max()) return std::nullopt;
    return static_cast<std::int32_t>(value);
}

}  // namespace corvane
