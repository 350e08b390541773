/*
 * Tests the JSON forms of the bridge messages: HookPayload with its required and optional keys,
 * HookDirective built from a permission decision or a policy rule, and BridgeEnvelope, which wraps
 * exactly one case under its own key. compactJson and roundTripped check encoding and round trips.
 * expectDecodeFailures checks each bad input's error kind and the dotted coding path it reports,
 * where an empty path means the top level and a fifth field, when given, is the expected
 * description.
 */
#include <gtest/gtest.h>

#include "DecodeExpectations.h"
#include "Model/BridgeCodec.h"
#include "Model/BridgeEnvelope.h"

namespace corvane {
namespace {

using testsupport::compactJson;
using testsupport::roundTripped;
using K = DecodeError::Kind;
using Action = HookDirective::Action;

const std::string kInvalidKeys(kInvalidVariantKeyCount);

// Every optional field is filled, so round trips and key-order checks cover all of HookPayload's
// keys.
HookPayload preToolUse() {
    return HookPayload{
        .source = "claude-code",
        .eventName = "PreToolUse",
        .wantsDirective = true,
        .cwd = "/Users/ada/src/corvane/web",
        .projectRoot = "/Users/ada/src/corvane",
        .claudeConfigDir = "/Users/ada/.config/claude",
        .codexHome = "/Users/ada/.config/codex",
        .terminal = TerminalInfo{.app = "iTerm.app", .tty = "/dev/ttys004", .sessionID = "w0t0p0:6A0B"},
        .agentPID = 4242,
        .payload = bytesOf(
            R"({"session_id":"abc","hook_event_name":"PreToolUse","tool_name":"Bash","tool_input":{"command":"ls /tmp"}})"),
        .receivedAt = Date{1718000000123},
    };
}

TEST(HookPayload, OnlyRequiredFieldsWriteFourKeys) {
    const HookPayload payload{.source = "codex", .payload = bytesOf("{}"), .receivedAt = Date{1.5}};
    // Absent optionals are omitted instead of written as null, and the two bytes of "{}" encode to
    // the Base64 text e30=.
    EXPECT_EQ(compactJson(payload), R"({"source":"codex","wantsDirective":false,"payload":"e30=","receivedAt":1.5})");
    EXPECT_EQ(roundTripped(payload), payload);
    EXPECT_EQ(roundTripped(preToolUse()), preToolUse());
    // The optional path keys are written next to each other in this fixed order.
    EXPECT_NE(compactJson(preToolUse())
                  .find(R"("cwd":"/Users/ada/src/corvane/web","projectRoot":"/Users/ada/src/corvane",)"
                        R"("claudeConfigDir":"/Users/ada/.config/claude","codexHome":"/Users/ada/.config/codex",)"),
              std::string::npos);
}

TEST(HookPayload, MissingOptionalsReadAsAbsent) {
    const auto payload = Json::decode<HookPayload>(
        R"({"source":"claude-code","wantsDirective":false,"payload":"","receivedAt":1718000000123,"cwd":null,"projectRoot":null,"shell":"zsh"})");
    // Explicit nulls read as absent, the unknown shell key is ignored, and an empty payload string
    // decodes to no bytes.
    EXPECT_EQ(payload, (HookPayload{.source = "claude-code", .receivedAt = Date{1718000000123}}));
    // A hook that tells no agent folders, as one built before they were told, is read as telling none.
    const auto older = Json::decode<HookPayload>(
        R"({"source":"claude-code","wantsDirective":true,"cwd":"/w","projectRoot":"/w","payload":"e30=","receivedAt":2})");
    EXPECT_EQ(older.claudeConfigDir, std::nullopt);
    EXPECT_EQ(older.codexHome, std::nullopt);
    EXPECT_EQ(older.projectRoot, "/w");
}

TEST(HookPayload, DecodeFailures) {
    // Nested failures report dotted paths such as terminal.app. Base64 must be padded and free of
    // white space, and an agentPID of 2^32 is rejected as dataCorrupted rather than wrapped into
    // 32 bits.
    testsupport::expectDecodeFailures<HookPayload>({
        {"payload missing", R"({"source":"s","wantsDirective":true,"receivedAt":1})", K::keyNotFound, "payload"},
        {"source missing", R"({"wantsDirective":true,"payload":"","receivedAt":1})", K::keyNotFound, "source"},
        {"wantsDirective missing", R"({"source":"s","payload":"","receivedAt":1})", K::keyNotFound, "wantsDirective"},
        {"receivedAt missing", R"({"source":"s","wantsDirective":true,"payload":""})", K::keyNotFound, "receivedAt"},
        {"wantsDirective as number", R"({"source":"s","wantsDirective":1,"payload":"","receivedAt":1})",
         K::typeMismatch, "wantsDirective"},
        {"payload not Base64", R"({"source":"s","wantsDirective":true,"payload":"e30","receivedAt":1})",
         K::dataCorrupted, "payload"},
        {"payload with white space", R"({"source":"s","wantsDirective":true,"payload":"e3 0=","receivedAt":1})",
         K::dataCorrupted, "payload"},
        {"payload as array", R"({"source":"s","wantsDirective":true,"payload":[123,125],"receivedAt":1})",
         K::typeMismatch, "payload"},
        {"agentPID beyond 32 bits",
         R"({"source":"s","wantsDirective":true,"payload":"","receivedAt":1,"agentPID":4294967296})", K::dataCorrupted,
         "agentPID"},
        {"terminal without app",
         R"({"source":"s","wantsDirective":true,"payload":"","receivedAt":1,"terminal":{"tty":"x"}})", K::keyNotFound,
         "terminal.app"},
        {"receivedAt as string", R"({"source":"s","wantsDirective":true,"payload":"","receivedAt":"now"})",
         K::typeMismatch, "receivedAt"},
    });
}

TEST(HookDirective, FromTheUsersDecision) {
    struct Row {
        PermissionDecision decision;
        HookDirective directive;
        std::string json;
    };
    // allowOnce and alwaysAllow both map to a plain allow with no reason, so the directive carries
    // no memory of an "always" choice. deny gets a fixed reason, and deferred is written with the
    // raw value defer.
    const Row rows[] = {
        {PermissionDecision::allowOnce, {Action::allow, std::nullopt}, R"({"action":"allow"})"},
        {PermissionDecision::deny,
         {Action::deny, "Denied from Corvane"},
         R"({"action":"deny","reason":"Denied from Corvane"})"},
        {PermissionDecision::alwaysAllow, {Action::allow, std::nullopt}, R"({"action":"allow"})"},
        {PermissionDecision::deferred, {Action::deferToAgent, std::nullopt}, R"({"action":"defer"})"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.json);
        EXPECT_EQ(HookDirective::from(row.decision), row.directive);
        EXPECT_EQ(compactJson(row.directive), row.json);
        EXPECT_EQ(Json::decode<HookDirective>(row.json), row.directive);
    }
}

TEST(HookDirective, PolicyRuleSentences) {
    EXPECT_EQ(HookDirective::approvedByRule("Bash(git status*)"),
              (HookDirective{Action::allow, "Approved by Corvane policy rule Bash(git status*)"}));
    EXPECT_EQ(HookDirective::deniedByRule("Bash(rm -rf *)"),
              (HookDirective{
                  Action::deny,
                  "Denied by Corvane policy rule Bash(rm -rf *). The user's policy file is .corvane/policy.yaml."}));
    // An empty rule is inserted as is, which leaves a gap before the period. The approving
    // sentence has no trailing period, while the denying one appends a period and the policy-file
    // sentence.
    EXPECT_EQ(HookDirective::deniedByRule("").reason,
              "Denied by Corvane policy rule . The user's policy file is .corvane/policy.yaml.");
    EXPECT_EQ(HookDirective::approvedByRule("").reason, "Approved by Corvane policy rule ");
    EXPECT_EQ(HookDirective::blockingWait, 86400.0);
}

TEST(HookDirective, ActionsReadExactly) {
    EXPECT_EQ(Json::decode<HookDirective>(R"({"action":"ask","reason":null})"),
              (HookDirective{Action::ask, std::nullopt}));
    // Actions match raw values exactly and case-sensitively, so the enum case name deferToAgent is
    // rejected.
    testsupport::expectDecodeFailures<HookDirective>({
        {"case name instead of raw value", R"({"action":"deferToAgent"})", K::dataCorrupted, "action"},
        {"upper case", R"({"action":"Allow"})", K::dataCorrupted, "action"},
        {"action missing", R"({"reason":"r"})", K::keyNotFound, "action"},
        {"reason not text", R"({"action":"deny","reason":false})", K::typeMismatch, "reason"},
    });
}

TEST(BridgeEnvelope, EveryCaseRoundTrips) {
    // Both a default hello and one with a non-default version round-trip, alongside one value of
    // each other case.
    const BridgeEnvelope envelopes[] = {
        BridgeEnvelope::Hello{}, BridgeEnvelope::Hello{7}, preToolUse(), HookDirective::deniedByRule("Bash(curl *)"),
        BridgeEnvelope::Ack{},
    };
    for (const auto& envelope : envelopes) {
        SCOPED_TRACE(compactJson(envelope));
        EXPECT_EQ(roundTripped(envelope), envelope);
    }
    EXPECT_EQ(BridgeEnvelope::protocolVersion, 1);
    // A default-constructed Hello takes the current protocolVersion.
    EXPECT_EQ(std::get<BridgeEnvelope::Hello>(BridgeEnvelope(BridgeEnvelope::Hello{}).value).protocolVersion, 1);
}

TEST(BridgeEnvelope, Reading) {
    struct Row {
        std::string json;
        BridgeEnvelope envelope;
    };
    const Row rows[] = {
        {R"({"ack":{},"trace":"x"})", BridgeEnvelope::Ack{}},
        {R"({"ack":{"extra":true}})", BridgeEnvelope::Ack{}},
        // The version is carried, not judged.
        {R"({"hello":{"protocolVersion":99}})", BridgeEnvelope::Hello{99}},
        {R"({"directive":{"_0":{"action":"defer"}}})", HookDirective{Action::deferToAgent, std::nullopt}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.json);
        EXPECT_EQ(Json::decode<BridgeEnvelope>(row.json), row.envelope);
    }
}

TEST(BridgeEnvelope, DecodeFailures) {
    // Case keys are case-sensitive, so "Ack" counts as no case at all. A null ack is valueNotFound
    // while a non-object ack is typeMismatch. A fractional version is dataCorrupted, and an
    // unwrapped payload fails at the missing "_0" key. Top-level arrays and strings fail with an
    // empty path.
    testsupport::expectDecodeFailures<BridgeEnvelope>({
        {"hello and ack", R"({"hello":{"protocolVersion":1},"ack":{}})", K::typeMismatch, "", kInvalidKeys},
        {"only other keys", R"({"Ack":{},"bye":{}})", K::typeMismatch, "", kInvalidKeys},
        {"empty object", R"({})", K::typeMismatch, "", kInvalidKeys},
        {"ack not an object", R"({"ack":true})", K::typeMismatch, "ack"},
        {"ack null", R"({"ack":null})", K::valueNotFound, "ack"},
        {"hello without version", R"({"hello":{}})", K::keyNotFound, "hello.protocolVersion"},
        {"hello version as text", R"({"hello":{"protocolVersion":"1"}})", K::typeMismatch, "hello.protocolVersion"},
        {"hello version fraction", R"({"hello":{"protocolVersion":1.5}})", K::dataCorrupted, "hello.protocolVersion"},
        {"payload unwrapped", R"({"hookPayload":{"source":"s","wantsDirective":true,"payload":"","receivedAt":1}})",
         K::keyNotFound, "hookPayload._0"},
        {"payload without bytes", R"({"hookPayload":{"_0":{"source":"s","wantsDirective":true,"receivedAt":1}}})",
         K::keyNotFound, "hookPayload._0.payload"},
        {"directive with unknown action", R"({"directive":{"_0":{"action":"block"}}})", K::dataCorrupted,
         "directive._0.action"},
        {"array", R"([{"ack":{}}])", K::typeMismatch, ""},
        {"string", R"("ack")", K::typeMismatch, ""},
    });
}

}  // namespace
}  // namespace corvane
