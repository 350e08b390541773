/*
 * Gives the bridge messages their wire form. It maps HookDirective::Action to its names, builds
 * the directives whose reasons the agent is shown, and reads and writes HookPayload, HookDirective
 * and BridgeEnvelope as JSON. An envelope is written as a named case through variantCase: Hello
 * carries protocolVersion, the payload and directive cases nest their value under "_0", and Ack is
 * empty. Readers assign to `out` only after every read has succeeded, so a read that throws leaves
 * `out` as it was.
 */
#include "Model/BridgeEnvelope.h"

#include <array>

#include "Foundation/Overloaded.h"

namespace corvane {

namespace {

constexpr std::string_view kHello = "hello";
constexpr std::string_view kHookPayload = "hookPayload";
constexpr std::string_view kDirective = "directive";
constexpr std::string_view kAck = "ack";
// The case names `variantCase` accepts when reading an envelope.
constexpr std::array<std::string_view, 4> kEnvelopeCases = {kHello, kHookPayload, kDirective, kAck};

}  // namespace

// toString and fromString both go through this one table, so every action round-trips through its
// name; a name not in the table parses to nothing.
constexpr RawValueTable<HookDirective::Action, 4> kActionRawValues({
    {HookDirective::Action::allow, "allow"},
    {HookDirective::Action::deny, "deny"},
    {HookDirective::Action::ask, "ask"},
    {HookDirective::Action::deferToAgent, "defer"},
});

std::string_view toString(HookDirective::Action action) { return kActionRawValues.toString(action); }

template <>
std::optional<HookDirective::Action> fromString<HookDirective::Action>(std::string_view rawValue) {
    return kActionRawValues.fromString(rawValue);
}

HookDirective HookDirective::from(PermissionDecision decision) {
    // Both allow decisions give the same allow, with no reason, so the directive does not tell
    // once from always.
    switch (decision) {
        case PermissionDecision::allowOnce:
        case PermissionDecision::alwaysAllow: return {Action::allow, std::nullopt};
        case PermissionDecision::deny: return {Action::deny, "Denied from Corvane"};
        case PermissionDecision::deferred: return {Action::deferToAgent, std::nullopt};
    }
    // Reached only for a value outside the enumerators; it hands the decision back to the agent.
    return {Action::deferToAgent, std::nullopt};
}

HookDirective HookDirective::approvedByRule(std::string_view ruleText) {
    // The rule text is appended exactly as given, with no quoting or trimming.
    return {Action::allow, "Approved by Corvane policy rule " + std::string(ruleText)};
}

HookDirective HookDirective::deniedByRule(std::string_view ruleText) {
    return {Action::deny, "Denied by Corvane policy rule " + std::string(ruleText) +
                              ". The user's policy file is .corvane/policy.yaml."};
}

HookDirective HookDirective::deniedByKeptRule(std::string_view ruleText, std::string_view file) {
    // An empty `file` is named only as "its policy file".
    return {Action::deny, "Denied by Corvane policy rule " + std::string(ruleText) +
                              ", which holds for the rest of this session although " +
                              (file.empty() ? std::string("its policy file") : std::string(file)) +
                              " no longer holds it. The user's policy file is .corvane/policy.yaml."};
}

void fromJson(const JsonReader& r, HookPayload& out) {
    // Optional keys that are missing stay absent; the required ones are source, wantsDirective,
    // payload and receivedAt.
    HookPayload value;
    value.source = r.required<std::string>("source");
    value.eventName = r.optional<std::string>("eventName");
    value.wantsDirective = r.required<bool>("wantsDirective");
    value.cwd = r.optional<std::string>("cwd");
    value.projectRoot = r.optional<std::string>("projectRoot");
    value.claudeConfigDir = r.optional<std::string>("claudeConfigDir");
    value.codexHome = r.optional<std::string>("codexHome");
    value.terminal = r.optional<TerminalInfo>("terminal");
    value.agentPID = r.optional<std::int32_t>("agentPID");
    value.payload = r.required<Bytes>("payload");
    value.receivedAt = r.required<Date>("receivedAt");
    out = std::move(value);
}

void toJson(JsonWriter& w, const HookPayload& value) {
    // Starts an object before adding fields, so the value is written as an object whatever the
    // fields hold.
    w.emptyObject();
    w.field("source", value.source);
    w.field("eventName", value.eventName);
    w.field("wantsDirective", value.wantsDirective);
    w.field("cwd", value.cwd);
    w.field("projectRoot", value.projectRoot);
    w.field("claudeConfigDir", value.claudeConfigDir);
    w.field("codexHome", value.codexHome);
    w.field("terminal", value.terminal);
    w.field("agentPID", value.agentPID);
    w.field("payload", value.payload);
    w.field("receivedAt", value.receivedAt);
}

void fromJson(const JsonReader& r, HookDirective& out) {
    // Only action is required; a missing reason leaves it absent.
    HookDirective value;
    value.action = r.required<HookDirective::Action>("action");
    value.reason = r.optional<std::string>("reason");
    out = std::move(value);
}

void toJson(JsonWriter& w, const HookDirective& value) {
    w.emptyObject();
    w.field("action", value.action);
    w.field("reason", value.reason);
}

void fromJson(const JsonReader& r, BridgeEnvelope& out) {
    // Yields the case name and a reader over that case's contents.
    const auto [name, payload] = r.variantCase(kEnvelopeCases);
    if (name == kHello) {
        // The version is carried, never compared: a reader accepts any integer.
        out.value = BridgeEnvelope::Hello{payload.required<std::int64_t>("protocolVersion")};
    } else if (name == kHookPayload) {
        out.value = payload.required<HookPayload>("_0");
    } else if (name == kDirective) {
        out.value = payload.required<HookDirective>("_0");
    } else {
        out.value = BridgeEnvelope::Ack{};
    }
}

void toJson(JsonWriter& w, const BridgeEnvelope& value) {
    // The overload set covers all four alternatives; a new alternative in Value would fail to
    // compile here until it gets its own writer.
    std::visit(Overloaded{
                   [&](const BridgeEnvelope::Hello& hello) {
                       w.variantCase(kHello).field("protocolVersion", hello.protocolVersion);
                   },
                   [&](const HookPayload& payload) { w.variantCase(kHookPayload).field("_0", payload); },
                   [&](const HookDirective& directive) { w.variantCase(kDirective).field("_0", directive); },
                   [&](const BridgeEnvelope::Ack&) { w.variantCase(kAck).emptyObject(); },
               },
               value.value);
}

}  // namespace corvane
