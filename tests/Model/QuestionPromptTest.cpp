#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "DecodeExpectations.h"
#include "Model/QuestionPrompt.h"

namespace corvane {
namespace {

using testsupport::compactJson;
using testsupport::roundTripped;

std::vector<QuestionPrompt> parsed(std::string_view toolInput) {
    return QuestionPrompt::parseAll(Json::parse(toolInput));
}

TEST(QuestionPromptParsing, ReadsTheQuestionToolInput) {
    const auto prompts = parsed(R"({
      "questions": [
        {"question": "Which database should the service use?", "header": "Database", "multiSelect": false,
         "options": [{"label": "Postgres", "description": "Relational, already in the stack"},
                     {"label": "SQLite", "description": ""}]},
        {"question": "Which checks should run?", "header": "Checks", "multiSelect": true,
         "options": [{"label": "Unit tests"}, {"label": "Lint"}]}
      ]})");
    ASSERT_EQ(prompts.size(), 2u);
    EXPECT_EQ(prompts[0],
              (QuestionPrompt{.question = "Which database should the service use?",
                              .header = "Database",
                              .options = {{"Postgres", "Relational, already in the stack"}, {"SQLite", std::nullopt}},
                              .multiSelect = false}));
    EXPECT_EQ(prompts[1].options.size(), 2u);
    EXPECT_TRUE(prompts[1].multiSelect);
}

TEST(QuestionPromptParsing, MalformedQuestionListGivesNoPrompts) {
    const char* inputs[] = {
        R"({})",
        R"({"questions": {"question": "Q?"}})",
        R"({"questions": "Q?"})",
        R"({"questions": [{"question": "Q?", "options": [{"label": "A"}]}, 3]})",
        R"({"questions": []})",
        R"([{"question": "Q?", "options": [{"label": "A"}]}])",
        R"(null)",
    };
    for (const char* input : inputs) {
        SCOPED_TRACE(input);
        EXPECT_TRUE(parsed(input).empty());
    }
}

TEST(QuestionPromptParsing, SkipsQuestionsThatYieldNothingAndKeepsOrder) {
    const auto prompts = parsed(R"({"questions": [
        {"question": "First?", "options": [{"label": "A"}]},
        {"question": "No labels?", "options": [{"description": "x"}, {"label": ""}, {"label": 3}]},
        {"question": "Options not objects?", "options": [{"label": "A"}, "B"]},
        {"question": 5, "options": [{"label": "A"}]},
        {"options": [{"label": "A"}]},
        {"question": "No options?"},
        {"question": "", "options": [{"label": "   "}]}
    ]})");
    ASSERT_EQ(prompts.size(), 2u);
    EXPECT_EQ(prompts[0].question, "First?");
    // Neither the question nor a label is trimmed: spaces count.
    EXPECT_EQ(prompts[1].question, "");
    EXPECT_EQ(prompts[1].options, (std::vector<QuestionOption>{{"   ", std::nullopt}}));
}

TEST(QuestionPromptParsing, HeaderDetailAndMultiSelectFallbacks) {
    struct Row {
        std::string name;
        std::string prompt;  // members beside question and options
        std::optional<std::string> header;
        bool multiSelect;
    };
    const Row rows[] = {
        {"missing both", "", std::nullopt, false},
        {"empty header kept", R"("header": "",)", "", false},
        {"header not text", R"("header": 3,)", std::nullopt, false},
        {"multiSelect as string", R"("multiSelect": "true",)", std::nullopt, false},
        {"multiSelect true", R"("multiSelect": true,)", std::nullopt, true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const auto prompt = QuestionPrompt::parse(
            Json::parse(R"({"questions": [{)" + row.prompt +
                        R"("question": "Q?", "options": [{"label": "A", "description": ""}]}]})"));
        ASSERT_TRUE(prompt);
        EXPECT_EQ(prompt->header, row.header);
        EXPECT_EQ(prompt->multiSelect, row.multiSelect);
        EXPECT_EQ(prompt->options.front().detail, std::nullopt);
    }
}

TEST(QuestionPromptParsing, ParseReturnsTheFirstValidQuestion) {
    const auto prompt = QuestionPrompt::parse(Json::parse(R"({"questions": [
        {"question": "Broken?", "options": []},
        {"question": "Second?", "options": [{"label": "Yes"}]}]})"));
    ASSERT_TRUE(prompt);
    EXPECT_EQ(prompt->question, "Second?");
    EXPECT_FALSE(QuestionPrompt::parse(Json::parse("{}")).has_value());
}

TEST(QuestionPromptJson, StoredFormNamesTheDetailDetail) {
    const QuestionPrompt prompt{.question = "Deploy now?",
                                .header = "Deploy",
                                .options = {{"Yes", "Ship it"}, {"No", std::nullopt}},
                                .multiSelect = false};
    EXPECT_EQ(
        compactJson(prompt),
        R"({"question":"Deploy now?","header":"Deploy","options":[{"label":"Yes","detail":"Ship it"},{"label":"No"}],"multiSelect":false})");
    EXPECT_EQ(roundTripped(prompt), prompt);
    // The stored form does not know the tool's "description".
    const auto stored = Json::decode<QuestionPrompt>(
        R"({"question":"Q","options":[{"label":"A","description":"ignored"}],"multiSelect":true,"header":null})");
    EXPECT_EQ(stored,
              (QuestionPrompt{
                  .question = "Q", .header = std::nullopt, .options = {{"A", std::nullopt}}, .multiSelect = true}));
}

TEST(QuestionPromptJson, DecodeFailures) {
    using K = DecodeError::Kind;
    testsupport::expectDecodeFailures<QuestionPrompt>({
        {"question missing", R"({"options":[],"multiSelect":false})", K::keyNotFound, "question"},
        {"options missing", R"({"question":"Q","multiSelect":false})", K::keyNotFound, "options"},
        {"multiSelect missing", R"({"question":"Q","options":[]})", K::keyNotFound, "multiSelect"},
        {"multiSelect null", R"({"question":"Q","options":[],"multiSelect":null})", K::valueNotFound, "multiSelect"},
        {"multiSelect as string", R"({"question":"Q","options":[],"multiSelect":"false"})", K::typeMismatch,
         "multiSelect"},
        {"option without label", R"({"question":"Q","options":[{"detail":"d"}],"multiSelect":false})", K::keyNotFound,
         "options[0].label"},
        {"option detail not text",
         R"({"question":"Q","options":[{"label":"A"},{"label":"B","detail":1}],"multiSelect":false})", K::typeMismatch,
         "options[1].detail"},
        {"options not a list", R"({"question":"Q","options":{},"multiSelect":false})", K::typeMismatch, "options"},
    });
}

}  // namespace
}  // namespace corvane
