/*
 * Serializes agent events. Each Kind case has its own payload reader and writer, picked by
 * overload, and the tagged-variant helpers pair them with the case. The event's own fields are
 * read and written by key around the kind. sequenceBase spaces the sequence numbers of hook calls
 * by receive time, and Kind's queries check which alternative the variant holds.
 */
#include "Model/AgentEvent.h"

#include <algorithm>
#include <array>
#include <limits>
#include <type_traits>

namespace corvane {

namespace {

using Kind = AgentEvent::Kind;

// --- Case payloads: each case reads and writes the members of its payload object.

void readPayload(const JsonReader& r, Kind::SessionStarted& c) {
    // project must be present, while cwd and terminal may be absent.
    c.project = r.required<std::string>("project");
    c.cwd = r.optional<std::string>("cwd");
    c.terminal = r.optional<TerminalInfo>("terminal");
}
void writePayload(JsonWriter& w, const Kind::SessionStarted& c) {
    w.field("project", c.project);
    w.field("cwd", c.cwd);
    w.field("terminal", c.terminal);
}

void readPayload(const JsonReader& r, Kind::PromptSubmitted& c) { c.prompt = r.required<std::string>("prompt"); }
void writePayload(JsonWriter& w, const Kind::PromptSubmitted& c) { w.field("prompt", c.prompt); }

void readPayload(const JsonReader& r, Kind::TitleChanged& c) { c.title = r.required<std::string>("title"); }
void writePayload(JsonWriter& w, const Kind::TitleChanged& c) { w.field("title", c.title); }

void readPayload(const JsonReader& r, Kind::Metadata& c) {
    c.transcriptPath = r.required<std::string>("transcriptPath");
}
void writePayload(JsonWriter& w, const Kind::Metadata& c) { w.field("transcriptPath", c.transcriptPath); }

void readPayload(const JsonReader& r, Kind::Activity& c) { c.summary = r.required<std::string>("summary"); }
void writePayload(JsonWriter& w, const Kind::Activity& c) { w.field("summary", c.summary); }

// A case wrapping one unnamed value stores it under the key "_0", as permissionRequested and
// jumpTargetUpdated also do.
void readPayload(const JsonReader& r, Kind::StatusChanged& c) { c.status = r.required<SessionStatus>("_0"); }
void writePayload(JsonWriter& w, const Kind::StatusChanged& c) { w.field("_0", c.status); }

void readPayload(const JsonReader& r, Kind::TurnEnded& c) {
    c.assistantMessage = r.optional<std::string>("assistantMessage");
}
void writePayload(JsonWriter& w, const Kind::TurnEnded& c) { w.field("assistantMessage", c.assistantMessage); }

void readPayload(const JsonReader& r, Kind::PermissionRequested& c) { c.request = r.required<PermissionRequest>("_0"); }
void writePayload(JsonWriter& w, const Kind::PermissionRequested& c) { w.field("_0", c.request); }

void readPayload(const JsonReader& r, Kind::PermissionResolved& c) {
    c.requestID = r.required<std::string>("requestID");
    c.decision = r.required<PermissionDecision>("decision");
}
void writePayload(JsonWriter& w, const Kind::PermissionResolved& c) {
    w.field("requestID", c.requestID);
    w.field("decision", c.decision);
}

void readPayload(const JsonReader& r, Kind::QuestionAsked& c) { c.prompt = r.required<std::string>("prompt"); }
void writePayload(JsonWriter& w, const Kind::QuestionAsked& c) { w.field("prompt", c.prompt); }

void readPayload(const JsonReader& r, Kind::QuestionAnswered& c) { c.answer = r.required<std::string>("answer"); }
void writePayload(JsonWriter& w, const Kind::QuestionAnswered& c) { w.field("answer", c.answer); }

void readPayload(const JsonReader& r, Kind::JumpTargetUpdated& c) { c.target = r.required<JumpTarget>("_0"); }
void writePayload(JsonWriter& w, const Kind::JumpTargetUpdated& c) { w.field("_0", c.target); }

// The two cases without payload ignore whatever their object holds.
void readPayload(const JsonReader&, Kind::SessionEnded&) {}
void writePayload(JsonWriter&, const Kind::SessionEnded&) {}
void readPayload(const JsonReader&, Kind::QuestionReceiptDismissed&) {}
void writePayload(JsonWriter&, const Kind::QuestionReceiptDismissed&) {}

}  // namespace

std::string_view AgentEvent::Kind::caseName() const {
    // Each alternative carries its name as a static member, so visiting the variant reads it
    // without a lookup table.
    return std::visit([](const auto& c) { return std::remove_cvref_t<decltype(c)>::caseName; }, value);
}

bool AgentEvent::Kind::namesAGate() const {
    // Only the two permission cases count as gates.
    return std::holds_alternative<PermissionRequested>(value) || std::holds_alternative<PermissionResolved>(value);
}

// Only sessionEnded ends the session; questionReceiptDismissed does not.
bool AgentEvent::Kind::endsTheSession() const { return std::holds_alternative<SessionEnded>(value); }

std::uint64_t AgentEvent::sequenceBase(Date receivedAt) {
    // The ceiling is one slot group below the largest base that fits, so ceiling × 64 plus 63
    // stays below the uint64 maximum.
    constexpr std::uint64_t ceiling = std::numeric_limits<std::uint64_t>::max() / sequenceSlotsPerCall - 1;
    const std::uint64_t microseconds = receivedAt.wholeMicrosecondsSince1970();
    // Example: 1000 µs gives a base of 64000, leaving 64000 through 64063 to that call, and a call
    // at 1001 µs starts at 64064.
    return std::min(microseconds, ceiling) * sequenceSlotsPerCall;
}

void fromJson(const JsonReader& r, AgentEvent::Kind& out) {
    // The helper selects the alternative from the JSON and hands its payload object to the
    // matching readPayload overload.
    Json::readTaggedVariant(r, out.value, [](const JsonReader& payload, auto& c) { readPayload(payload, c); });
}

void toJson(JsonWriter& w, const AgentEvent::Kind& value) {
    // Writes the held case's tag, and writePayload fills its object.
    Json::writeTaggedVariant(w, value.value, [](JsonWriter& payload, const auto& c) { writePayload(payload, c); });
}

void fromJson(const JsonReader& r, AgentEvent& out) {
    // Reads into a local event and assigns out only after every field is read, so if a read
    // throws, out keeps its old value.
    AgentEvent event;
    event.sessionID = r.required<std::string>("sessionID");
    event.agent = r.required<AgentKind>("agent");
    event.sequence = r.required<std::uint64_t>("sequence");
    event.timestamp = r.required<Date>("timestamp");
    event.kind = r.required<AgentEvent::Kind>("kind");
    event.questionStep = r.optional<std::int64_t>("questionStep");
    out = std::move(event);
}

void toJson(JsonWriter& w, const AgentEvent& value) {
    // Starts an empty object, then adds each field by key in declaration order.
    w.emptyObject();
    w.field("sessionID", value.sessionID);
    w.field("agent", value.agent);
    w.field("sequence", value.sequence);
    w.field("timestamp", value.timestamp);
    w.field("kind", value.kind);
    w.field("questionStep", value.questionStep);
}

}  // namespace corvane
