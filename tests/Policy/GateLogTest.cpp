/*
 * Tests the gate log's model. This covers GateOutcome's raw strings, labels and which outcomes
 * count as a person's decision, and how user decisions map onto outcomes. GateRecord::fromRequest
 * derives a subject, rule text and risk from a request and gives each record a fresh id; asRequest
 * rebuilds a request from a record. GateLog keeps records newest first and trims to a capacity on
 * each append. Its JSON is compact, with sorted keys and escaped slashes, leaves out absent
 * optionals, and on reading treats nulls as absent and ignores unknown keys.
 */
#include <gtest/gtest.h>

#include <string>

#include "Policy/GateLog.h"
#include "Policy/Requests.h"

namespace corvane {
namespace {

using testsupport::bare;
using testsupport::bash;
using testsupport::request;

// The half millisecond shows that decidedAt is carried exactly, not rounded to whole milliseconds.
const Date kDecidedAt = Date::fromMilliseconds(1'717'171'717'123.5);

TEST(GateOutcomeTest, RawValuesLabelsAndHumanDecisions) {
    struct Case {
        GateOutcome outcome;
        std::string raw;
        std::string label;
        bool human;
    };
    // Only allowedOnce and denied are marked as human decisions; the other four are not.
    const Case cases[] = {
        {GateOutcome::allowedOnce, "allowedOnce", "Allowed once", true},
        {GateOutcome::denied, "denied", "Denied", true},
        {GateOutcome::alwaysAllowed, "alwaysAllowed", "Always allowed", false},
        {GateOutcome::deferred, "deferred", "Deferred to terminal", false},
        {GateOutcome::autoAllowed, "autoAllowed", "Auto-approved", false},
        {GateOutcome::autoDenied, "autoDenied", "Auto-denied", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.raw);
        EXPECT_EQ(toString(c.outcome), c.raw);
        EXPECT_EQ(fromString<GateOutcome>(c.raw), c.outcome);
        EXPECT_EQ(label(c.outcome), c.label);
        EXPECT_EQ(isHumanDecision(c.outcome), c.human);
    }
    // Parsing is exact and case-sensitive, with no trimming or dash folding. Every near miss,
    // including the empty string, gives nullopt.
    for (std::string_view raw : {"AutoDenied", "auto-denied", "autodenied", "", "autoDenied "}) {
        EXPECT_EQ(fromString<GateOutcome>(raw), std::nullopt) << raw;
    }
}

TEST(GateOutcomeTest, UserDecisionsMapCaseByCase) {
    EXPECT_EQ(gateOutcome(PermissionDecision::allowOnce), GateOutcome::allowedOnce);
    EXPECT_EQ(gateOutcome(PermissionDecision::deny), GateOutcome::denied);
    EXPECT_EQ(gateOutcome(PermissionDecision::alwaysAllow), GateOutcome::alwaysAllowed);
    EXPECT_EQ(gateOutcome(PermissionDecision::deferred), GateOutcome::deferred);
}

TEST(GateRecordTest, DerivesSubjectRuleTextAndRiskFromTheRequest) {
    struct Case {
        std::string name;
        PermissionRequest request;
        std::optional<std::string> subject;
        std::string ruleText;
        std::optional<std::string> riskReason;
    };
    // A trimmed target is preferred over the command, and an empty target still counts, giving
    // "Edit()". With neither, there is no subject and the rule text is the bare tool name. Runs of
    // white space in a command collapse to single spaces, and "*" in a subject is
    // backslash-escaped in the rule text so it is not read as a glob.
    const Case cases[] = {
        {"target wins over command", request("Edit", "  /work/my app.cpp\t", "rm -rf /"), "/work/my app.cpp",
         "Edit(/work/my app.cpp)", std::nullopt},
        {"empty target is present", request("Edit", "", "git status"), "", "Edit()", std::nullopt},
        {"neither", bare("Read"), std::nullopt, "Read", std::nullopt},
        {"risky command", bash("git push --force  origin\nmain"), "git push --force origin main",
         "Bash(git push --force origin main)", "force push"},
        {"glob characters are quoted", bash("ls *.txt"), "ls *.txt", "Bash(ls \\*.txt)", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const GateRecord record =
            GateRecord::fromRequest(c.request, GateOutcome::allowedOnce, "claude-code", kDecidedAt);
        EXPECT_EQ(record.toolName, c.request.toolName);
        EXPECT_EQ(record.subject, c.subject);
        EXPECT_EQ(record.ruleText, c.ruleText);
        EXPECT_EQ(record.outcome, GateOutcome::allowedOnce);
        EXPECT_EQ(record.riskReason, c.riskReason);
        EXPECT_EQ(record.agent, "claude-code");
        EXPECT_EQ(record.decidedAt, kDecidedAt);
        // A record gets its own id and never reuses the request's id.
        EXPECT_NE(record.id.uuidString(), c.request.id);
    }
}

TEST(GateRecordTest, TwoRecordsOfOneRequestDiffer) {
    const GateRecord first = GateRecord::fromRequest(bash("ls"), GateOutcome::denied, std::nullopt, kDecidedAt);
    const GateRecord second = GateRecord::fromRequest(bash("ls"), GateOutcome::denied, std::nullopt, kDecidedAt);
    // Two calls on identical input differ only by id. Equality includes the id, so copying the id
    // over makes the records equal.
    EXPECT_NE(first.id, second.id);
    EXPECT_NE(first, second);
    GateRecord copy = second;
    copy.id = first.id;
    EXPECT_EQ(first, copy);
}

TEST(GateRecordTest, AsRequestCarriesTheSubjectAsCommandAndTarget) {
    const GateRecord record =
        GateRecord::fromRequest(request("Edit", "/work/a.cpp"), GateOutcome::denied, std::nullopt, kDecidedAt);
    const PermissionRequest rebuilt = record.asRequest();
    // The rebuilt request uses the record's id string, tool and rule text, and passes the subject
    // in both command and target positions. It has no other optional fields.
    EXPECT_EQ(rebuilt,
              PermissionRequest(record.id.uuidString(), "Edit", "Edit(/work/a.cpp)", std::nullopt, std::nullopt,
                                "/work/a.cpp", std::nullopt, "/work/a.cpp", std::nullopt, kDecidedAt));

    const PermissionRequest bareRebuilt =
        GateRecord::fromRequest(bare("Read"), GateOutcome::denied, std::nullopt, kDecidedAt).asRequest();
    EXPECT_EQ(bareRebuilt.command, std::nullopt);
    EXPECT_EQ(bareRebuilt.target, std::nullopt);
    // With no subject, the command and target stay empty and the summary falls back to the rule
    // text.
    EXPECT_EQ(bareRebuilt.summary, "Read");
}

GateRecord numbered(int n) {
    // The date is n seconds, so a record's position in the log can be checked against when it was
    // appended.
    GateRecord record = GateRecord::fromRequest(bash("step " + std::to_string(n)), GateOutcome::autoAllowed,
                                                std::nullopt, Date::fromSeconds(n));
    return record;
}

TEST(GateLogTest, AppendPutsTheNewestFirstAndTrimsTheOldest) {
    GateLog log;
    for (int n = 0; n < 500; ++n) log.append(numbered(n), GateLog::defaultCapacity);
    // 500 appends at the default capacity keep all 500, newest first.
    ASSERT_EQ(log.records.size(), 500u);
    EXPECT_EQ(log.records.front().decidedAt, Date::fromSeconds(499));
    EXPECT_EQ(log.records.back().decidedAt, Date::fromSeconds(0));

    log.append(numbered(500), GateLog::defaultCapacity);
    // The 501st append keeps the size at 500 by dropping the oldest record (0), so the default
    // capacity is 500.
    ASSERT_EQ(log.records.size(), 500u);
    EXPECT_EQ(log.records.front().decidedAt, Date::fromSeconds(500));
    EXPECT_EQ(log.records.back().decidedAt, Date::fromSeconds(1));

    log.append(numbered(501), 2);
    // A smaller capacity trims at once, keeping only the new record 501 and record 500 after it.
    ASSERT_EQ(log.records.size(), 2u);
    EXPECT_EQ(log.records[1].decidedAt, Date::fromSeconds(500));

    log.append(numbered(502), 0);
    // A capacity of 0 drops even the record being appended.
    EXPECT_TRUE(log.records.empty());

    log.append(numbered(503), 10);
    log.clear();
    EXPECT_EQ(log, GateLog{});
}

TEST(GateLogTest, InitKeepsTheListAsGiven) {
    const GateLog log{{numbered(1), numbered(2), numbered(3)}};
    // Constructing from a list keeps its order, oldest first here, with no re-sorting.
    EXPECT_EQ(log.records[0].decidedAt, Date::fromSeconds(1));
    EXPECT_EQ(log.records.size(), 3u);
}

TEST(GateLogTest, WritesCompactSortedKeysWithEscapedSlashes) {
    GateRecord full{*Uuid::parse("0a1b2c3d-4e5f-4a6b-8c7d-9e0f1a2b3c4d"),
                    "Edit",
                    "/work/app/main.cpp",
                    "Edit(/work/app/main.cpp)",
                    GateOutcome::alwaysAllowed,
                    "recursive delete",
                    "claude-code",
                    Date::fromMilliseconds(1717171717123.5)};
    GateRecord bareRecord{*Uuid::parse("00000000-0000-4000-8000-000000000001"),
                          "Read",
                          std::nullopt,
                          "Read",
                          GateOutcome::deferred,
                          std::nullopt,
                          std::nullopt,
                          Date::fromMilliseconds(1000)};
    const GateLog log{{full, bareRecord}};
    // Keys in each record are sorted, and "/" is written as "\/". The uuid is in upper case,
    // whole-number dates have no fraction, and absent optionals are left out entirely.
    const std::string text = Json::encode(log, JsonOutput{JsonStyle::compactSorted, true});
    EXPECT_EQ(text,
              "{\"records\":["
              "{\"agent\":\"claude-code\",\"decidedAt\":1717171717123.5,"
              "\"id\":\"0A1B2C3D-4E5F-4A6B-8C7D-9E0F1A2B3C4D\",\"outcome\":\"alwaysAllowed\","
              "\"riskReason\":\"recursive delete\",\"ruleText\":\"Edit(\\/work\\/app\\/main.cpp)\","
              "\"subject\":\"\\/work\\/app\\/main.cpp\",\"toolName\":\"Edit\"},"
              "{\"decidedAt\":1000,\"id\":\"00000000-0000-4000-8000-000000000001\",\"outcome\":\"deferred\","
              "\"ruleText\":\"Read\",\"toolName\":\"Read\"}"
              "]}");
    // Decoding the encoded text must give back the same log.
    EXPECT_EQ(Json::decode<GateLog>(text), log);
}

TEST(GateLogTest, ReadsNullOptionalsAsAbsentAndIgnoresUnknownKeys) {
    // The null optionals and the unknown "version" and "note" keys are all accepted. Nothing here
    // fails decoding.
    const GateLog log = Json::decode<GateLog>(
        R"({"version":3,"records":[{"id":"0a1b2c3d-4e5f-4a6b-8c7d-9e0f1a2b3c4d","toolName":"Bash",)"
        R"("subject":null,"riskReason":null,"agent":null,"ruleText":"Bash","outcome":"autoDenied",)"
        R"("decidedAt":5,"note":"kept by a later version"}]})");
    ASSERT_EQ(log.records.size(), 1u);
    EXPECT_EQ(log.records[0].subject, std::nullopt);
    EXPECT_EQ(log.records[0].agent, std::nullopt);
    EXPECT_EQ(log.records[0].riskReason, std::nullopt);
    EXPECT_EQ(log.records[0].outcome, GateOutcome::autoDenied);
    // A bare number for decidedAt is read as milliseconds.
    EXPECT_EQ(log.records[0].decidedAt, Date::fromMilliseconds(5));
}

}  // namespace
}  // namespace corvane
