/*
 * Checks the JSON form of AgentEvent and its Kind. Each Kind case is written as an object with one
 * key, the case name, whose value holds the case's fields, with an unlabelled field under _0 and
 * absent optionals left out. Decoding accepts unknown keys and null optionals but rejects anything
 * other than exactly one known case key. AgentEvent wraps a Kind with session, agent, sequence and
 * timestamp fields and an optional questionStep. sequenceBase derives a starting sequence number
 * from a receive time.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "DecodeExpectations.h"
#include "Model/AgentEvent.h"

namespace corvane {
namespace {

using testsupport::compactJson;
using testsupport::roundTripped;
using Kind = AgentEvent::Kind;
using K = DecodeError::Kind;

// Passed as the extra expectation for rows where decoding finds no known case key, or more than
// one.
const std::string kInvalidKeys(kInvalidVariantKeyCount);

// A request with only the id, tool name, summary, command and creation date set. The unset
// optionals are left out when it is encoded.
PermissionRequest request() {
    return PermissionRequest("toolu_01", "Bash", "Run git status", std::nullopt, std::nullopt, "git status",
                             std::nullopt, std::nullopt, std::nullopt, Date{1718000000000});
}

TEST(AgentEventKind, EveryCaseWritesItsCaseNameAndRoundTrips) {
    struct Row {
        Kind kind;
        std::string json;
    };
    // Each row is both the encoding of the kind and input that must decode back to it. An absent
    // optional payload, such as the terminal or the assistant message, produces no key at all, and
    // a case with no fields encodes as {}.
    const Row rows[] = {
        {Kind::SessionStarted{
             .project = "corvane", .cwd = "/Users/ada/src/corvane", .terminal = TerminalInfo{.app = "tmux"}},
         R"({"sessionStarted":{"project":"corvane","cwd":"/Users/ada/src/corvane","terminal":{"app":"tmux"}}})"},
        {Kind::SessionStarted{.project = "corvane"}, R"({"sessionStarted":{"project":"corvane"}})"},
        {Kind::PromptSubmitted{"fix the build"}, R"({"promptSubmitted":{"prompt":"fix the build"}})"},
        {Kind::TitleChanged{"Fix the build"}, R"({"titleChanged":{"title":"Fix the build"}})"},
        {Kind::Metadata{"/tmp/t.jsonl"}, R"({"metadata":{"transcriptPath":"/tmp/t.jsonl"}})"},
        {Kind::Activity{"Reading main.cpp"}, R"({"activity":{"summary":"Reading main.cpp"}})"},
        {Kind::StatusChanged{SessionStatus::running}, R"({"statusChanged":{"_0":"running"}})"},
        {Kind::TurnEnded{"Done."}, R"({"turnEnded":{"assistantMessage":"Done."}})"},
        {Kind::TurnEnded{}, R"({"turnEnded":{}})"},
        {Kind::PermissionRequested{request()},
         R"({"permissionRequested":{"_0":{"id":"toolu_01","toolName":"Bash","summary":"Run git status","command":"git status","createdAt":1718000000000}}})"},
        {Kind::PermissionResolved{"toolu_01", PermissionDecision::alwaysAllow},
         R"({"permissionResolved":{"requestID":"toolu_01","decision":"alwaysAllow"}})"},
        {Kind::QuestionAsked{"Which branch?"}, R"({"questionAsked":{"prompt":"Which branch?"}})"},
        {Kind::QuestionAnswered{"main"}, R"({"questionAnswered":{"answer":"main"}})"},
        {Kind::JumpTargetUpdated{JumpTarget{.tty = "/dev/ttys003", .agentPID = 811}},
         R"({"jumpTargetUpdated":{"_0":{"tty":"/dev/ttys003","agentPID":811}}})"},
        {Kind::JumpTargetUpdated{}, R"({"jumpTargetUpdated":{"_0":{}}})"},
        {Kind::SessionEnded{}, R"({"sessionEnded":{}})"},
        {Kind::QuestionReceiptDismissed{}, R"({"questionReceiptDismissed":{}})"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.json);
        EXPECT_EQ(compactJson(row.kind), row.json);
        EXPECT_EQ(Json::decode<Kind>(row.json), row.kind);
        // The case name must be the object's first key, starting right after the two leading
        // characters.
        EXPECT_EQ(row.json.substr(2, row.kind.caseName().size()), row.kind.caseName());
    }
}

TEST(AgentEventKind, GateAndEndFlags) {
    const Kind kinds[] = {
        Kind::SessionStarted{},     Kind::PromptSubmitted{},
        Kind::TitleChanged{},       Kind::Metadata{},
        Kind::Activity{},           Kind::StatusChanged{},
        Kind::TurnEnded{},          Kind::PermissionRequested{},
        Kind::PermissionResolved{}, Kind::QuestionAsked{},
        Kind::QuestionAnswered{},   Kind::JumpTargetUpdated{},
        Kind::SessionEnded{},       Kind::QuestionReceiptDismissed{},
    };
    for (const auto& kind : kinds) {
        SCOPED_TRACE(kind.caseName());
        // Only the two permission cases name a gate, and only sessionEnded ends the session.
        const bool gate = kind.caseName() == "permissionRequested" || kind.caseName() == "permissionResolved";
        EXPECT_EQ(kind.namesAGate(), gate);
        EXPECT_EQ(kind.endsTheSession(), kind.caseName() == "sessionEnded");
    }
}

TEST(AgentEventKind, LenientReading) {
    struct Row {
        std::string json;
        Kind kind;
    };
    // Unknown keys inside a payload or beside the case key are skipped, and null optional fields
    // read as absent.
    const Row rows[] = {
        {R"({"sessionEnded":{"reason":"exit","at":3}})", Kind::SessionEnded{}},
        {R"({"activity":{"summary":"Reading"},"note":{"x":1}})", Kind::Activity{"Reading"}},
        {R"({"sessionStarted":{"project":"p","cwd":null,"terminal":null}})", Kind::SessionStarted{.project = "p"}},
        {R"({"turnEnded":{"assistantMessage":null}})", Kind::TurnEnded{}},
        // A key that names no case is ignored even when its value is not an object.
        {R"({"questionAsked":{"prompt":"Q"},"Activity":null})", Kind::QuestionAsked{"Q"}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.json);
        EXPECT_EQ(Json::decode<Kind>(row.json), row.kind);
    }
}

TEST(AgentEventKind, DecodeFailures) {
    // Each row gives a label, the input, the expected error kind and the dotted path of the
    // failing value, where an empty path means the top level. Enum raw values are case-sensitive.
    // An agentPID of 2147483648, one past the largest signed 32-bit value, is out of range.
    testsupport::expectDecodeFailures<Kind>({
        {"status in another case", R"({"statusChanged":{"_0":"Running"}})", K::dataCorrupted, "statusChanged._0"},
        {"status missing", R"({"statusChanged":{}})", K::keyNotFound, "statusChanged._0"},
        {"case value null", R"({"sessionEnded":null})", K::valueNotFound, "sessionEnded"},
        {"case value a string", R"({"activity":"Reading"})", K::typeMismatch, "activity"},
        {"no known key", R"({"started":{}})", K::typeMismatch, "", kInvalidKeys},
        {"empty object", R"({})", K::typeMismatch, "", kInvalidKeys},
        {"two known keys", R"({"activity":{"summary":"a"},"titleChanged":{"title":"t"}})", K::typeMismatch, "",
         kInvalidKeys},
        {"two keys, one without payload", R"({"sessionEnded":{},"questionReceiptDismissed":{}})", K::typeMismatch, "",
         kInvalidKeys},
        {"not an object", R"(["activity"])", K::typeMismatch, ""},
        {"required payload missing", R"({"promptSubmitted":{}})", K::keyNotFound, "promptSubmitted.prompt"},
        {"required payload null", R"({"titleChanged":{"title":null}})", K::valueNotFound, "titleChanged.title"},
        {"payload of wrong type", R"({"metadata":{"transcriptPath":3}})", K::typeMismatch, "metadata.transcriptPath"},
        {"optional payload of wrong type", R"({"sessionStarted":{"project":"p","cwd":4}})", K::typeMismatch,
         "sessionStarted.cwd"},
        {"decision unknown", R"({"permissionResolved":{"requestID":"r","decision":"allow_once"}})", K::dataCorrupted,
         "permissionResolved.decision"},
        {"request invalid", R"({"permissionRequested":{"_0":{"id":"r"}}})", K::keyNotFound,
         "permissionRequested._0.toolName"},
        {"jump target pid too large", R"({"jumpTargetUpdated":{"_0":{"agentPID":2147483648}}})", K::dataCorrupted,
         "jumpTargetUpdated._0.agentPID"},
    });
}

// One event reused by the encoding and equality tests. The half millisecond in its timestamp shows
// that fractions survive the round trip.
AgentEvent sampleEvent() {
    return AgentEvent{.sessionID = "5f1c2a9e-6b7d-4c1e-9a0f-3d2b1c4e5f60",
                      .agent = AgentKind::claudeCode,
                      .sequence = 1718000000124,
                      .timestamp = Date{1718000000123.5},
                      .kind = Kind::StatusChanged{SessionStatus::needsAttention}};
}

TEST(AgentEvent, RoundTripsAndLeavesAnAbsentStepOut) {
    AgentEvent event = sampleEvent();
    // Without questionStep the encoding has no questionStep key at all.
    EXPECT_EQ(compactJson(event),
              R"({"sessionID":"5f1c2a9e-6b7d-4c1e-9a0f-3d2b1c4e5f60","agent":"claude-code","sequence":1718000000124,)"
              R"("timestamp":1718000000123.5,"kind":{"statusChanged":{"_0":"needsAttention"}}})");
    EXPECT_EQ(roundTripped(event), event);
    // Once set, even a negative step is written and decodes back unchanged.
    event.questionStep = -3;
    EXPECT_NE(compactJson(event).find(R"("questionStep":-3)"), std::string::npos);
    EXPECT_EQ(roundTripped(event), event);
}

TEST(AgentEvent, NullStepReadsAsNoStepAndBigSequencesSurvive) {
    // The largest unsigned 64-bit sequence must decode exactly, and a null questionStep reads as
    // none.
    const auto event = Json::decode<AgentEvent>(
        R"({"sessionID":"s","agent":"codex","sequence":18446744073709551615,"timestamp":0,"kind":{"sessionEnded":{}},"questionStep":null})");
    EXPECT_EQ(event.sequence, std::numeric_limits<std::uint64_t>::max());
    EXPECT_EQ(event.agent, AgentKind::codex);
    EXPECT_FALSE(event.questionStep.has_value());
    EXPECT_TRUE(event.kind.endsTheSession());
}

TEST(AgentEvent, EqualityComparesEveryField) {
    const AgentEvent base = sampleEvent();
    AgentEvent other = base;
    // A one-millisecond change of timestamp, a step of zero, or another status each break
    // equality.
    other.timestamp = Date{base.timestamp.millisecondsSince1970 + 1};
    EXPECT_NE(base, other);
    other = base;
    other.questionStep = 0;
    EXPECT_NE(base, other);
    other = base;
    other.kind = Kind::StatusChanged{SessionStatus::waitingQuestion};
    EXPECT_NE(base, other);
    EXPECT_EQ(AgentEvent(base), base);
}

TEST(AgentEvent, DecodeFailures) {
    // tail completes every row with a valid timestamp and kind, so only the field under test is
    // wrong.
    const std::string tail = R"("timestamp":1,"kind":{"sessionEnded":{}})";
    // Agent names accept only their exact raw value. sequence must be a whole number from 0 to the
    // unsigned 64-bit maximum. questionStep must be a whole number within signed 64 bits, and
    // 9223372036854775808 is one past that. A kind with two cases is reported under the kind path.
    testsupport::expectDecodeFailures<AgentEvent>({
        {"sessionID missing", R"({"agent":"codex","sequence":1,)" + tail + "}", K::keyNotFound, "sessionID"},
        {"agent null", R"({"sessionID":"s","agent":null,"sequence":1,)" + tail + "}", K::valueNotFound, "agent"},
        {"agent display name", R"({"sessionID":"s","agent":"Codex","sequence":1,)" + tail + "}", K::dataCorrupted,
         "agent"},
        {"agent underscore", R"({"sessionID":"s","agent":"claude_code","sequence":1,)" + tail + "}", K::dataCorrupted,
         "agent"},
        {"sequence negative", R"({"sessionID":"s","agent":"codex","sequence":-1,)" + tail + "}", K::dataCorrupted,
         "sequence"},
        {"sequence fraction", R"({"sessionID":"s","agent":"codex","sequence":1.5,)" + tail + "}", K::dataCorrupted,
         "sequence"},
        {"sequence beyond 64 bits", R"({"sessionID":"s","agent":"codex","sequence":18446744073709551616,)" + tail + "}",
         K::dataCorrupted, "sequence"},
        {"sequence as string", R"({"sessionID":"s","agent":"codex","sequence":"1",)" + tail + "}", K::typeMismatch,
         "sequence"},
        {"timestamp missing", R"({"sessionID":"s","agent":"codex","sequence":1,"kind":{"sessionEnded":{}}})",
         K::keyNotFound, "timestamp"},
        {"kind missing", R"({"sessionID":"s","agent":"codex","sequence":1,"timestamp":1})", K::keyNotFound, "kind"},
        {"kind with two cases",
         R"({"sessionID":"s","agent":"codex","sequence":1,"timestamp":1,"kind":{"sessionEnded":{},"activity":{"summary":"a"}}})",
         K::typeMismatch, "kind", kInvalidKeys},
        {"step fraction", R"({"sessionID":"s","agent":"codex","sequence":1,)" + tail + R"(,"questionStep":0.5})",
         K::dataCorrupted, "questionStep"},
        {"step beyond 64 bits",
         R"({"sessionID":"s","agent":"codex","sequence":1,)" + tail + R"(,"questionStep":9223372036854775808})",
         K::dataCorrupted, "questionStep"},
    });
}

}  // namespace
}  // namespace corvane

namespace corvane {
namespace {

TEST(AgentEventTest, SequenceBasesFollowTheReceiveTimeInMicroseconds) {
    // Each call reserves sequenceSlotsPerCall numbers above its base, so the base is the receive
    // time in microseconds times that count.
    const std::uint64_t slots = AgentEvent::sequenceSlotsPerCall;
    // 1000 ms is 1,000,000 µs, and 1000.0015 ms lands on microsecond 1,000,001.
    EXPECT_EQ(AgentEvent::sequenceBase(Date::fromMilliseconds(1000)), 1'000'000 * slots);
    EXPECT_EQ(AgentEvent::sequenceBase(Date::fromMilliseconds(1000.0015)), 1'000'001 * slots);
    // Times half a millisecond apart give distinct, ordered bases.
    EXPECT_LT(AgentEvent::sequenceBase(Date::fromMilliseconds(1'765'000'000'123.25)),
              AgentEvent::sequenceBase(Date::fromMilliseconds(1'765'000'000'123.75)));
    // NaN, negative and negative-infinite times all give a base of 0.
    for (double odd : {std::nan(""), -5.0, -std::numeric_limits<double>::infinity()}) {
        EXPECT_EQ(AgentEvent::sequenceBase(Date::fromMilliseconds(odd)), 0u);
    }
    // Far beyond the range a call still has room to number its events without wrapping.
    for (double huge : {1e300, std::numeric_limits<double>::infinity()}) {
        // Huge or infinite times are capped so that at least sequenceSlotsPerCall numbers remain
        // above the base.
        const std::uint64_t base = AgentEvent::sequenceBase(Date::fromMilliseconds(huge));
        EXPECT_GE(std::numeric_limits<std::uint64_t>::max() - base, slots);
    }
}

}  // namespace
}  // namespace corvane
