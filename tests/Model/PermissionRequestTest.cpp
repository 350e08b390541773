#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "DecodeExpectations.h"
#include "Model/PermissionRequest.h"

namespace corvane {
namespace {

using testsupport::compactJson;
using testsupport::roundTripped;

QuestionPrompt prompt(std::string question) {
    return QuestionPrompt{.question = std::move(question), .options = {{"Yes", std::nullopt}, {"No", "Stop here"}}};
}

PermissionRequest bashRequest() {
    return PermissionRequest("toolu_01ABC", "Bash", "Run npm test", "Running npm test", "Didn't run npm test",
                             "npm test", std::nullopt, std::nullopt, std::nullopt, Date{1718000000123.0});
}

TEST(PermissionRequest, SettingQuestionsSplitsFirstAndLater) {
    PermissionRequest request = bashRequest();
    request.setQuestions({});
    EXPECT_FALSE(request.question.has_value());
    EXPECT_TRUE(request.questions().empty());
    EXPECT_EQ(compactJson(request).find("laterQuestions"), std::string::npos);

    request.setQuestions({prompt("One?")});
    EXPECT_EQ(request.question, prompt("One?"));
    EXPECT_EQ(compactJson(request).find("laterQuestions"), std::string::npos);

    request.setQuestions({prompt("One?"), prompt("Two?"), prompt("Three?")});
    EXPECT_EQ(request.question, prompt("One?"));
    EXPECT_EQ(request.questions(), (std::vector{prompt("One?"), prompt("Two?"), prompt("Three?")}));
    const auto json = Json::parse(compactJson(request));
    ASSERT_TRUE(json.contains("laterQuestions"));
    EXPECT_EQ(json["laterQuestions"].size(), 2u);
    EXPECT_EQ(json["laterQuestions"][0]["question"], "Two?");

    // Writing a single question clears the later ones again.
    request.setQuestions({prompt("Only?")});
    EXPECT_EQ(request.questions(), std::vector{prompt("Only?")});
}

TEST(PermissionRequest, QuestionAtFallsBackToTheFirst) {
    PermissionRequest request = bashRequest();
    request.setQuestions({prompt("One?"), prompt("Two?")});
    struct Row {
        std::optional<std::int64_t> step;
        std::string question;
    };
    const Row rows[] = {{1, "Two?"},
                        {0, "One?"},
                        {2, "One?"},
                        {-1, "One?"},
                        {std::nullopt, "One?"},
                        {std::numeric_limits<std::int64_t>::max(), "One?"}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.step ? std::to_string(*row.step) : "none");
        EXPECT_EQ(request.questionAt(row.step), prompt(row.question));
    }
    EXPECT_FALSE(bashRequest().questionAt(0).has_value());
}

TEST(PermissionRequest, WaitingLine) {
    PermissionRequest request = bashRequest();
    EXPECT_FALSE(request.waitingLine().has_value());
    request.setQuestions({prompt("One?")});
    EXPECT_EQ(request.waitingLine(), "Waiting for your answer");
    request.setQuestions({prompt("One?"), prompt("Two?")});
    EXPECT_EQ(request.waitingLine(), "Waiting for your answer · 2 questions");
}

TEST(PermissionRequest, LaterQuestionsWithoutAFirstAreKeptAsRead) {
    const auto request = Json::decode<PermissionRequest>(
        R"({"id":"q1","toolName":"AskUserQuestion","summary":"Asks","createdAt":1,
            "laterQuestions":[{"question":"Two?","options":[{"label":"Yes"},{"label":"No","detail":"Stop here"}],"multiSelect":false}]})");
    EXPECT_FALSE(request.question.has_value());
    EXPECT_EQ(request.questions(), std::vector{prompt("Two?")});
    EXPECT_FALSE(request.waitingLine().has_value());
    EXPECT_EQ(roundTripped(request), request);
}

TEST(PermissionRequest, OnlyRequiredFieldsWriteFourKeys) {
    const PermissionRequest request("r-1", "Write", "Write notes.md", std::nullopt, std::nullopt, std::nullopt,
                                    std::nullopt, std::nullopt, std::nullopt, Date{1718000000123.0});
    EXPECT_EQ(compactJson(request),
              R"({"id":"r-1","toolName":"Write","summary":"Write notes.md","createdAt":1718000000123})");
    const auto back = roundTripped(request);
    EXPECT_EQ(back, request);
    EXPECT_EQ(back.createdAt.millisecondsSince1970, 1718000000123.0);
}

TEST(PermissionRequest, AllFieldsRoundTripInFieldOrder) {
    PermissionRequest request("toolu_9", "Edit", "Edit core/main.cpp", "Editing main.cpp", "Didn't edit main.cpp",
                              std::nullopt, "int main() {}\n", "/repo/core/main.cpp", std::nullopt,
                              Date{1718000000123.25});
    request.setQuestions({prompt("One?"), prompt("Two?")});
    request.command = "true";
    const auto json = compactJson(request);
    const std::vector<std::string> keys = {"id",   "toolName", "summary",  "activity",       "refusal",  "command",
                                           "diff", "target",   "question", "laterQuestions", "createdAt"};
    std::size_t last = 0;
    for (const auto& key : keys) {
        const auto at = json.find("\"" + key + "\":");
        ASSERT_NE(at, std::string::npos) << key;
        EXPECT_GT(at, last) << key;
        last = at;
    }
    EXPECT_EQ(roundTripped(request), request);
}

TEST(PermissionRequest, ExtraKeysAndNullOptionalsAreIgnored) {
    const auto request = Json::decode<PermissionRequest>(
        R"({"id":"r","toolName":"Bash","summary":"s","createdAt":5.5,"activity":null,"question":null,"priority":"high"})");
    EXPECT_EQ(request, PermissionRequest("r", "Bash", "s", std::nullopt, std::nullopt, std::nullopt, std::nullopt,
                                         std::nullopt, std::nullopt, Date{5.5}));
}

TEST(PermissionRequest, EqualityCoversEveryField) {
    const PermissionRequest base = bashRequest();
    PermissionRequest other = base;
    other.createdAt = Date{base.createdAt.millisecondsSince1970 + 0.5};
    EXPECT_NE(base, other);
    other = base;
    other.setQuestions({prompt("One?"), prompt("Two?")});
    PermissionRequest third = base;
    third.setQuestions({prompt("One?"), prompt("Three?")});
    EXPECT_NE(other, third);  // same id and first question; later questions differ
}

TEST(PermissionRequest, DecodeFailures) {
    using K = DecodeError::Kind;
    testsupport::expectDecodeFailures<PermissionRequest>({
        {"createdAt missing", R"({"id":"r","toolName":"Bash","summary":"s"})", K::keyNotFound, "createdAt"},
        {"id missing", R"({"toolName":"Bash","summary":"s","createdAt":1})", K::keyNotFound, "id"},
        {"summary null", R"({"id":"r","toolName":"Bash","summary":null,"createdAt":1})", K::valueNotFound, "summary"},
        {"toolName number", R"({"id":"r","toolName":1,"summary":"s","createdAt":1})", K::typeMismatch, "toolName"},
        {"createdAt string", R"({"id":"r","toolName":"Bash","summary":"s","createdAt":"2024-06-10"})", K::typeMismatch,
         "createdAt"},
        {"diff not text", R"({"id":"r","toolName":"Bash","summary":"s","createdAt":1,"diff":[]})", K::typeMismatch,
         "diff"},
        {"bad later question",
         R"({"id":"r","toolName":"Bash","summary":"s","createdAt":1,"laterQuestions":[{"question":"Q"}]})",
         K::keyNotFound, "laterQuestions[0].options"},
    });
}

TEST(PermissionDecision, RawValuesAreTheCaseNames) {
    const std::pair<PermissionDecision, std::string_view> rows[] = {
        {PermissionDecision::allowOnce, "allowOnce"},
        {PermissionDecision::deny, "deny"},
        {PermissionDecision::alwaysAllow, "alwaysAllow"},
        {PermissionDecision::deferred, "deferred"},
    };
    for (const auto& [decision, raw] : rows) {
        SCOPED_TRACE(raw);
        EXPECT_EQ(Json::encode(decision, {}), "\"" + std::string(raw) + "\"");
        EXPECT_EQ(roundTripped(decision), decision);
    }
    for (std::string_view text : {"AllowOnce", "allow_once", "always_allow", "Deny", "defer", "allow"}) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(fromString<PermissionDecision>(text).has_value());
    }
}

}  // namespace
}  // namespace corvane
