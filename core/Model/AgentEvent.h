// One observation about one agent session: the unit in which hook calls are reported, published
// by the bridge server and applied to the sessions one at a time.
#pragma once

#include <concepts>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "Foundation/Date.h"
#include "Foundation/Json.h"
#include "Model/AgentKind.h"
#include "Model/JumpTarget.h"
#include "Model/PermissionRequest.h"
#include "Model/SessionStatus.h"
#include "Model/TerminalInfo.h"

namespace corvane {

// The cases of AgentEvent::Kind, kept at namespace scope so their members can carry default
// initializers; use them through the Kind aliases (AgentEvent::Kind::Activity).
namespace AgentEventCase {

struct SessionStarted {
    static constexpr std::string_view caseName = "sessionStarted";
    std::string project{};
    std::optional<std::string> cwd{};
    std::optional<TerminalInfo> terminal{};
    bool operator==(const SessionStarted&) const = default;
};
struct PromptSubmitted {
    static constexpr std::string_view caseName = "promptSubmitted";
    std::string prompt{};
    bool operator==(const PromptSubmitted&) const = default;
};
struct TitleChanged {
    static constexpr std::string_view caseName = "titleChanged";
    std::string title{};
    bool operator==(const TitleChanged&) const = default;
};
struct Metadata {
    static constexpr std::string_view caseName = "metadata";
    std::string transcriptPath{};
    bool operator==(const Metadata&) const = default;
};
struct Activity {
    static constexpr std::string_view caseName = "activity";
    std::string summary{};
    bool operator==(const Activity&) const = default;
};
struct StatusChanged {
    static constexpr std::string_view caseName = "statusChanged";
    SessionStatus status = SessionStatus::starting;
    bool operator==(const StatusChanged&) const = default;
};
struct TurnEnded {
    static constexpr std::string_view caseName = "turnEnded";
    std::optional<std::string> assistantMessage{};
    bool operator==(const TurnEnded&) const = default;
};
struct PermissionRequested {
    static constexpr std::string_view caseName = "permissionRequested";
    PermissionRequest request{};
    bool operator==(const PermissionRequested&) const = default;
};
struct PermissionResolved {
    static constexpr std::string_view caseName = "permissionResolved";
    std::string requestID{};
    PermissionDecision decision = PermissionDecision::deferred;
    bool operator==(const PermissionResolved&) const = default;
};
struct QuestionAsked {
    static constexpr std::string_view caseName = "questionAsked";
    std::string prompt{};
    bool operator==(const QuestionAsked&) const = default;
};
struct QuestionAnswered {
    static constexpr std::string_view caseName = "questionAnswered";
    std::string answer{};
    bool operator==(const QuestionAnswered&) const = default;
};
struct JumpTargetUpdated {
    static constexpr std::string_view caseName = "jumpTargetUpdated";
    JumpTarget target{};
    bool operator==(const JumpTargetUpdated&) const = default;
};
struct SessionEnded {
    static constexpr std::string_view caseName = "sessionEnded";
    bool operator==(const SessionEnded&) const = default;
};
struct QuestionReceiptDismissed {
    static constexpr std::string_view caseName = "questionReceiptDismissed";
    bool operator==(const QuestionReceiptDismissed&) const = default;
};

}  // namespace AgentEventCase

struct AgentEvent {
    // What an event reports: one of fourteen cases, each written in JSON under its caseName.
    struct Kind {
        using SessionStarted = AgentEventCase::SessionStarted;
        using PromptSubmitted = AgentEventCase::PromptSubmitted;
        using TitleChanged = AgentEventCase::TitleChanged;
        using Metadata = AgentEventCase::Metadata;
        using Activity = AgentEventCase::Activity;
        using StatusChanged = AgentEventCase::StatusChanged;
        using TurnEnded = AgentEventCase::TurnEnded;
        using PermissionRequested = AgentEventCase::PermissionRequested;
        using PermissionResolved = AgentEventCase::PermissionResolved;
        using QuestionAsked = AgentEventCase::QuestionAsked;
        using QuestionAnswered = AgentEventCase::QuestionAnswered;
        using JumpTargetUpdated = AgentEventCase::JumpTargetUpdated;
        using SessionEnded = AgentEventCase::SessionEnded;
        using QuestionReceiptDismissed = AgentEventCase::QuestionReceiptDismissed;

        using Value = std::variant<SessionStarted, PromptSubmitted, TitleChanged, Metadata, Activity, StatusChanged,
                                   TurnEnded, PermissionRequested, PermissionResolved, QuestionAsked, QuestionAnswered,
                                   JumpTargetUpdated, SessionEnded, QuestionReceiptDismissed>;
        Value value;

        Kind() = default;
        // Any case converts to a kind: `event.kind = AgentEvent::Kind::Activity{"Reading main.cpp"};`
        template <class Case>
        requires std::constructible_from<Value, Case&&> &&(!std::same_as<std::remove_cvref_t<Case>, Kind>)Kind(Case&& c)
            : value(std::forward<Case>(c)) {}

        // The case's own JSON key, such as "statusChanged".
        std::string_view caseName() const;
        // A permission event: the reducer applies it even when its sequence number is not new.
        bool namesAGate() const;
        bool endsTheSession() const;

        bool operator==(const Kind&) const = default;
    };

    std::string sessionID{};  // the agent's own id of the session
    AgentKind agent = AgentKind::unknown;
    std::uint64_t sequence = 0;  // increases along the events of one session
    Date timestamp{};
    Kind kind{};
    // A zero-based position in the pending request's list of questions.
    std::optional<std::int64_t> questionStep{};

    // The events of one hook call are numbered upwards from a base taken from the time the call
    // was received: whole microseconds since 1970, times `sequenceSlotsPerCall`. Calls of one
    // session keep their receive order even when several arrive within one millisecond (parallel
    // tool calls do), and each call has room to number its events after its base.
    static constexpr std::uint64_t sequenceSlotsPerCall = 64;
    // NaN and times before 1970 give 0; a time beyond the range gives the largest base that
    // still leaves a call's room.
    static std::uint64_t sequenceBase(Date receivedAt);

    bool operator==(const AgentEvent&) const = default;
};

void fromJson(const JsonReader& r, AgentEvent::Kind& out);
void toJson(JsonWriter& w, const AgentEvent::Kind& value);
void fromJson(const JsonReader& r, AgentEvent& out);
void toJson(JsonWriter& w, const AgentEvent& value);

}  // namespace corvane
