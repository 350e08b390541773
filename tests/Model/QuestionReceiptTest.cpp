#include <gtest/gtest.h>

#include "DecodeExpectations.h"
#include "Model/QuestionReceipt.h"

namespace corvane {
namespace {

using testsupport::compactJson;
using testsupport::roundTripped;

TEST(QuestionReceipt, TitleSaysWhatBecameOfTheQuestion) {
    QuestionReceipt receipt{.question = "Which branch?", .reason = QuestionReceipt::Reason::ignored, .at = Date{1}};
    EXPECT_EQ(receipt.title(), "Asked in its terminal instead");
    receipt.reason = QuestionReceipt::Reason::agentExited;
    EXPECT_EQ(receipt.title(), "Exited before you answered");
}

TEST(QuestionReceipt, WithoutHeaderWritesThreeKeysAndReadsBackEqual) {
    const QuestionReceipt receipt{
        .question = "Which branch?", .reason = QuestionReceipt::Reason::agentExited, .at = Date{1718000000123.5}};
    EXPECT_EQ(compactJson(receipt), R"({"question":"Which branch?","reason":"agentExited","at":1718000000123.5})");
    EXPECT_EQ(roundTripped(receipt), receipt);
    const QuestionReceipt withHeader{
        .question = "Q", .header = "Branch", .reason = QuestionReceipt::Reason::ignored, .at = Date{2}};
    EXPECT_EQ(roundTripped(withHeader), withHeader);
}

TEST(QuestionReceipt, EqualityComparesEveryField) {
    const QuestionReceipt base{.question = "Q", .reason = QuestionReceipt::Reason::ignored, .at = Date{10}};
    QuestionReceipt other = base;
    other.at = Date{11};
    EXPECT_NE(base, other);
    other = base;
    other.header = "";
    EXPECT_NE(base, other);
}

TEST(QuestionReceipt, DecodeFailures) {
    using K = DecodeError::Kind;
    testsupport::expectDecodeFailures<QuestionReceipt>({
        {"reason in another case", R"({"question":"Q","reason":"Ignored","at":1})", K::dataCorrupted, "reason"},
        {"reason unknown", R"({"question":"Q","reason":"dismissed","at":1})", K::dataCorrupted, "reason"},
        {"question missing", R"({"reason":"ignored","at":1})", K::keyNotFound, "question"},
        {"at missing", R"({"question":"Q","reason":"ignored"})", K::keyNotFound, "at"},
        {"at null", R"({"question":"Q","reason":"ignored","at":null})", K::valueNotFound, "at"},
        {"header not text", R"({"question":"Q","header":1,"reason":"ignored","at":1})", K::typeMismatch, "header"},
    });
    EXPECT_EQ(Json::decode<QuestionReceipt>(R"({"question":"Q","header":null,"reason":"ignored","at":1})").header,
              std::nullopt);
}

}  // namespace
}  // namespace corvane
