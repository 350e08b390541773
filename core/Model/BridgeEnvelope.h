// The messages that cross the bridge socket: the hook call the relay tool forwards, the
// companion's answer to a blocking call, and the envelope that carries either on one line.
#pragma once

#include <concepts>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>

#include "Foundation/Bytes.h"
#include "Foundation/Date.h"
#include "Foundation/Json.h"
#include "Foundation/RawValue.h"
#include "Model/PermissionRequest.h"
#include "Model/TerminalInfo.h"

namespace corvane {

// One hook call as the relay tool forwards it.
struct HookPayload {
    std::string source{};  // the adapter's source name
    std::optional<std::string> eventName{};
    bool wantsDirective = false;  // only a blocking event waits for, and gets, a decision
    std::optional<std::string> cwd{};
    // The agent's project folder as the agent names it to its hooks: where its session began,
    // wherever its shell has gone since. Absent when the agent names none.
    std::optional<std::string> projectRoot{};
    // The agent's own folders as its environment names them to its hooks, which a companion
    // started elsewhere does not see: "CLAUDE_CONFIG_DIR" and "CODEX_HOME" as set there, each
    // absent when unset.
    std::optional<std::string> claudeConfigDir{};
    std::optional<std::string> codexHome{};
    std::optional<TerminalInfo> terminal{};
    std::optional<std::int32_t> agentPID{};
    Bytes payload{};  // the hook's standard input exactly as received, never parsed by the tool
    Date receivedAt{};

    bool operator==(const HookPayload&) const = default;
};

// The companion's answer to a blocking hook call.
struct HookDirective {
    enum class Action {
        allow,
        deny,
        ask,
        deferToAgent,  // hand the decision back to the agent's own prompt ("defer" on the wire)
    };

    Action action = Action::deferToAgent;
    std::optional<std::string> reason{};  // a sentence the agent is given with the decision

    // The longest a blocking hook call waits for its directive, in seconds.
    static constexpr double blockingWait = 86400;

    // The directive for the user's decision on a held gate.
    static HookDirective from(PermissionDecision decision);
    // The directives for a policy verdict, naming the deciding rule as written.
    static HookDirective approvedByRule(std::string_view ruleText);
    static HookDirective deniedByRule(std::string_view ruleText);
    // The deny for a rule the agent's session keeps although `file` (where the session met it)
    // no longer holds it: the reason says so.
    static HookDirective deniedByKeptRule(std::string_view ruleText, std::string_view file);

    bool operator==(const HookDirective&) const = default;
};

std::string_view toString(HookDirective::Action action);
template <>
std::optional<HookDirective::Action> fromString<HookDirective::Action>(std::string_view rawValue);

// The cases of BridgeEnvelope without a type of their own, kept at namespace scope so their
// members can carry default initializers; use them as BridgeEnvelope::Hello and ::Ack.
namespace BridgeEnvelopeCase {
inline constexpr std::int64_t currentProtocolVersion = 1;

struct Hello {
    std::int64_t protocolVersion = currentProtocolVersion;
    bool operator==(const Hello&) const = default;
};
struct Ack {
    bool operator==(const Ack&) const = default;
};
}  // namespace BridgeEnvelopeCase

// The message unit on the bridge: hello and a hook payload from the relay tool, then one
// directive or acknowledgement back from the companion.
struct BridgeEnvelope {
    static constexpr std::int64_t protocolVersion = BridgeEnvelopeCase::currentProtocolVersion;

    using Hello = BridgeEnvelopeCase::Hello;
    using Ack = BridgeEnvelopeCase::Ack;

    using Value = std::variant<Hello, HookPayload, HookDirective, Ack>;
    Value value;

    BridgeEnvelope() = default;
    // Any case converts to an envelope: `BridgeEnvelope ack = BridgeEnvelope::Ack{};`
    template <class Case>
    requires std::constructible_from<Value, Case&&> &&
        (!std::same_as<std::remove_cvref_t<Case>, BridgeEnvelope>)BridgeEnvelope(Case&& c)
        : value(std::forward<Case>(c)) {}

    bool operator==(const BridgeEnvelope&) const = default;
};

void fromJson(const JsonReader& r, HookPayload& out);
void toJson(JsonWriter& w, const HookPayload& value);
void fromJson(const JsonReader& r, HookDirective& out);
void toJson(JsonWriter& w, const HookDirective& value);
void fromJson(const JsonReader& r, BridgeEnvelope& out);
void toJson(JsonWriter& w, const BridgeEnvelope& value);

}  // namespace corvane
