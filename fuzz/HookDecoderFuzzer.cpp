// Hook input as an agent may send it, through the shared Claude-style decoder and the Claude
// Code and Codex adapters: decoding fails only with a decoding error; the events of one call
// belong to one session, carry the call's time and are numbered upwards from its sequence base
// within its room; every event and request reads back equal from its JSON; and every reply an
// adapter prints for the call is one JSON object.
#include <array>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "Foundation/Json.h"
#include "Foundation/Text.h"
#include "FuzzTarget.h"
#include "Integrations/ClaudeCodeIntegration.h"
#include "Integrations/CodexIntegration.h"
#include "Model/BridgeEnvelope.h"

namespace corvane::fuzz {
namespace {

template <class T>
void requireJsonRoundTrip(const T& value, std::string_view property) {
    const std::string text = Json::encode(value, JsonOutput{JsonStyle::compactSorted, false});
    require(Json::decode<T>(text) == value, property);
}

void checkRequest(const PermissionRequest& request, const HookContext& context) {
    require(request.id.starts_with(request.toolName + "-"), "a request's id starts with its tool");
    require(request.createdAt == context.receivedAt, "a request is made at the call's time");
    require(Text::isValidUtf8(request.summary), "a request's summary is UTF-8");
    if (request.question) require(!request.questions().empty(), "a request with a question lists it");
    (void)request.waitingLine();
    requireJsonRoundTrip(request, "a request reads back equal from its JSON");
}

void checkCall(const DecodedHookCall& call, const HookContext& context, AgentKind agent) {
    const std::uint64_t base = AgentEvent::sequenceBase(context.receivedAt);
    require(call.events.size() < AgentEvent::sequenceSlotsPerCall, "a call's events fit its room");
    for (std::size_t i = 0; i < call.events.size(); ++i) {
        const AgentEvent& event = call.events[i];
        require(event.sessionID == call.events.front().sessionID, "a call's events share one session");
        require(event.agent == agent, "every event names the adapter's agent");
        require(event.sequence == base + i + 1, "a call's events are numbered upwards from its base");
        require(event.timestamp == context.receivedAt, "every event carries the call's time");
        require(!event.questionStep, "a decoded event has no question step");
        if (const auto* requested = std::get_if<AgentEvent::Kind::PermissionRequested>(&event.kind.value)) {
            checkRequest(requested->request, context);
        }
        requireJsonRoundTrip(event, "an event reads back equal from its JSON");
    }
    if (call.unaskedToolCall) {
        require(!call.events.empty(), "an unasked tool call is reported");
        checkRequest(*call.unaskedToolCall, context);
    }
}

// Every reply the adapter prints for this call is one compact JSON object.
void checkReplies(const AgentIntegration& adapter, const std::optional<std::string>& eventName) {
    using Action = HookDirective::Action;
    for (const Action action : {Action::allow, Action::deny, Action::ask, Action::deferToAgent}) {
        for (const auto& reason : {std::optional<std::string>(), std::optional<std::string>("Denied from Corvane")}) {
            const std::optional<Bytes> reply = adapter.directiveOutput(HookDirective{action, reason}, eventName);
            if (!reply) continue;
            const nlohmann::json parsed =
                Json::parse(std::string_view(reinterpret_cast<const char*>(reply->data()), reply->size()));
            require(parsed.is_object(), "a reply is a JSON object");
        }
    }
}

std::optional<std::string> eventNameOf(const Bytes& payload) {
    try {
        const nlohmann::json hook =
            Json::parse(std::string_view(reinterpret_cast<const char*>(payload.data()), payload.size()));
        if (hook.is_object()) {
            const auto name = hook.find("hook_event_name");
            if (name != hook.end() && name->is_string()) return name->get<std::string>();
        }
    } catch (const DecodeError&) {
    }
    return std::nullopt;
}

// A call as the bridge server hands it on, and one at the very start of the clock.
std::array<HookContext, 2> contextsFor(const AgentIntegration& adapter) {
    const TerminalInfo terminal{"iTerm.app", "/dev/ttys003", "w0t0p0:1F0D5B8C", std::nullopt};
    return {HookContext{adapter.source(), "/home/dev/project", terminal, 4242, Date{1751234567890.25}},
            HookContext{adapter.source(), std::nullopt, std::nullopt, std::nullopt, Date{0}}};
}

}  // namespace
}  // namespace corvane::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace corvane;
    using namespace corvane::fuzz;
    static const std::array<std::shared_ptr<const AgentIntegration>, 2> adapters = {
        std::make_shared<ClaudeCodeIntegration>(), std::make_shared<CodexIntegration>()};

    const Bytes payload(data, data + size);
    const std::optional<std::string> eventName = eventNameOf(payload);
    for (const auto& adapter : adapters) {
        for (const HookContext& context : contextsFor(*adapter)) {
            try {
                checkCall(adapter->decodeCall(payload, context), context, adapter->kind());
            } catch (const DecodeError&) {
            }
        }
        (void)adapter->isBlocking(eventName);
        checkReplies(*adapter, eventName);
        (void)adapter->matchesProcess(textOf(data, size));
        (void)adapter->isSharedServer(textOf(data, size));
    }
    return 0;
}
