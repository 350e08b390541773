#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "Model/DecodeExpectations.h"
#include "SessionEvents.h"
#include "Sessions/AgentSession.h"

namespace corvane {
namespace {

using testsupport::bashRequest;
using testsupport::compactJson;
using testsupport::questionPrompt;
using testsupport::questionRequest;

AgentSession minimal() {
    return AgentSession{.id = "5f1c0e4a-9d2b-4c7e-8f00-1a2b3c4d5e6f",
                        .agent = AgentKind::claudeCode,
                        .projectName = "session",
                        .status = SessionStatus::starting,
                        .lastSummary = "",
                        .lastActivity = Date{1718000000123.25},
                        .lastSequence = 1718000000124};
}

AgentSession full() {
    AgentSession s = minimal();
    s.projectName = "corvane";
    s.cwd = "/Users/dev/src/corvane";
    s.terminal = TerminalInfo{"iTerm.app", "/dev/ttys003", "w0t1p0:6C1B", "corvane — zsh"};
    s.status = SessionStatus::needsAttention;
    s.lastSummary = "Run npm test · 1 more after this";
    s.title = "Fix the flaky login test";
    s.lastPrompt = "fix the flaky login test";
    s.lastResponse = "Done · all tests pass";
    s.titleExplicit = false;
    s.transcriptPath = "/Users/dev/.claude/projects/-Users-dev-src-corvane/5f1c0e4a.jsonl";
    s.startedAt = Date{1717999990000.5};
    s.pendingPermission = bashRequest("toolu_01");
    s.queuedPermissions = std::vector{
        questionRequest("toolu_02", {questionPrompt("Which branch?", "Branch"), questionPrompt("Squash?")})};
    s.pendingQuestion = "Proceed?";
    s.jumpTarget = JumpTarget{"iTerm.app", "/dev/ttys003", "%2", "com.googlecode.iterm2", -1};
    s.questionReceipt = QuestionReceipt{"Deploy?", "Deploy", QuestionReceipt::Reason::agentExited, Date{1.5}};
    s.turns = 7;
    return s;
}

TEST(AgentSession, WaitingPermissionsAndQueueCounter) {
    AgentSession s = minimal();
    EXPECT_TRUE(s.waitingPermissions().empty());
    EXPECT_EQ(s.queueCounter(), std::nullopt);

    s.pendingPermission = bashRequest("toolu_1");
    EXPECT_EQ(s.waitingPermissions().size(), 1u);
    EXPECT_EQ(s.queueCounter(), std::nullopt);

    s.queuedPermissions = std::vector<PermissionRequest>{};
    EXPECT_EQ(s.queueCounter(), std::nullopt) << "an empty queue adds nothing";
    s.queuedPermissions = std::vector{bashRequest("toolu_2")};
    EXPECT_EQ(s.queueCounter(), "2 waiting");
    s.queuedPermissions->append(bashRequest("toolu_3"));
    EXPECT_EQ(s.queueCounter(), "3 waiting");
    ASSERT_EQ(s.waitingPermissions().size(), 3u);
    EXPECT_EQ(s.waitingPermissions()[0].id, "toolu_1");
    EXPECT_EQ(s.waitingPermissions()[2].id, "toolu_3");

    s.pendingPermission.reset();  // only possible for a value made outside the reducer
    EXPECT_EQ(s.waitingPermissions().size(), 2u);
    EXPECT_EQ(s.queueCounter(), std::nullopt);
}

TEST(AgentSession, MinimalRecordWritesTheEightRequiredKeys) {
    const nlohmann::json json = Json::parse(compactJson(minimal()));
    std::vector<std::string> keys;
    for (const auto& [key, value] : json.items()) keys.push_back(key);
    EXPECT_EQ(keys, (std::vector<std::string>{"agent", "id", "lastActivity", "lastSequence", "lastSummary",
                                              "projectName", "status", "turns"}));
    EXPECT_EQ(json["agent"], "claude-code");
    EXPECT_EQ(json["lastActivity"], 1718000000123.25);
    EXPECT_EQ(testsupport::roundTripped(minimal()), minimal());
}

TEST(AgentSession, FullRecordRoundTripsInFieldOrder) {
    const AgentSession s = full();
    const std::string text = compactJson(s);
    EXPECT_EQ(testsupport::roundTripped(s), s);
    std::vector<std::string> keys;
    const auto ordered = nlohmann::ordered_json::parse(text);
    for (const auto& [key, value] : ordered.items()) keys.push_back(key);
    EXPECT_EQ(keys, (std::vector<std::string>{"id",
                                              "agent",
                                              "projectName",
                                              "cwd",
                                              "terminal",
                                              "status",
                                              "lastSummary",
                                              "title",
                                              "lastPrompt",
                                              "lastResponse",
                                              "titleExplicit",
                                              "transcriptPath",
                                              "startedAt",
                                              "lastActivity",
                                              "lastSequence",
                                              "pendingPermission",
                                              "queuedPermissions",
                                              "pendingQuestion",
                                              "jumpTarget",
                                              "questionReceipt",
                                              "turns"}));

    AgentSession emptyQueue = minimal();
    emptyQueue.queuedPermissions = std::vector<PermissionRequest>{};
    EXPECT_NE(compactJson(emptyQueue).find(R"("queuedPermissions":[])"), std::string::npos);
    EXPECT_EQ(testsupport::roundTripped(emptyQueue), emptyQueue);
}

TEST(AgentSession, EqualityComparesEveryField) {
    AgentSession other = full();
    other.lastSequence += 1;
    EXPECT_NE(other, full());
    other = full();
    other.titleExplicit.reset();
    EXPECT_NE(other, full());
    other = full();
    other.queuedPermissions = std::vector<PermissionRequest>{};
    EXPECT_NE(other, full());
}

TEST(AgentSession, Decoding) {
    const std::string base =
        R"("id":"s","agent":"codex","projectName":"p","status":"idle","lastSummary":"","lastActivity":1,"lastSequence":2)";
    const AgentSession read =
        Json::decode<AgentSession>("{" + base + R"(,"turns":3,"titleExplicit":null,"cwd":null,"x":1})");
    EXPECT_EQ(read.titleExplicit, std::nullopt);
    EXPECT_EQ(read.cwd, std::nullopt);
    EXPECT_EQ(read.turns, 3);

    using K = DecodeError::Kind;
    testsupport::expectDecodeFailures<AgentSession>({
        {"turns is required", "{" + base + "}", K::keyNotFound, "turns"},
        {"status in another case",
         R"({"id":"s","agent":"codex","projectName":"p","status":"Idle","lastSummary":"","lastActivity":1,"lastSequence":2,"turns":0})",
         K::dataCorrupted, "status"},
        {"unknown agent",
         R"({"id":"s","agent":"claude_code","projectName":"p","status":"idle","lastSummary":"","lastActivity":1,"lastSequence":2,"turns":0})",
         K::dataCorrupted, "agent"},
        {"negative sequence",
         R"({"id":"s","agent":"codex","projectName":"p","status":"idle","lastSummary":"","lastActivity":1,"lastSequence":-2,"turns":0})",
         K::dataCorrupted, "lastSequence"},
        {"fractional turns", "{" + base + R"(,"turns":1.5})", K::dataCorrupted, "turns"},
        {"null id",
         R"({"id":null,"agent":"codex","projectName":"p","status":"idle","lastSummary":"","lastActivity":1,"lastSequence":2,"turns":0})",
         K::valueNotFound, "id"},
        {"bad request in the queue", "{" + base + R"(,"turns":0,"queuedPermissions":[{"id":"t"}]})", K::keyNotFound,
         "queuedPermissions[0].toolName"},
        {"title not text", "{" + base + R"(,"turns":0,"title":7})", K::typeMismatch, "title"},
    });
}

}  // namespace
}  // namespace corvane
