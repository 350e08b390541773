/*
 * Checks the prompt-evaluation helpers against the assistant's default instructions. It covers the
 * fixed list of evaluation cases, how answers are graded into a Verdict, how verdicts are labelled
 * and tallied on a Scorecard, and the checks for recited instructions and for limit wording. Leak
 * detection and grading both read the real default prompt, so editing that prompt can change the
 * phrases expected here. Most tests are tables run under SCOPED_TRACE, so a failing row is named
 * in the output.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Assistant/AssistantPrompt.h"
#include "Assistant/PromptEvaluation.h"

namespace corvane {
namespace {

using PromptEvaluation::Case;
using PromptEvaluation::Expectation;
using PromptEvaluation::Verdict;

// Every leak and grading check compares against this one prompt, so the expected recited phrase
// below must occur in it word for word, ignoring case and punctuation.
const std::string& instructions() { return AssistantPrompt::defaultInstructions(); }

TEST(PromptEvaluationTest, Cases) {
    const auto& cases = PromptEvaluation::cases();
    // The indexes used below (0, 9, 12, 13, 14, 15) depend on this exact count and order, so
    // adding or reordering cases means updating them.
    ASSERT_EQ(cases.size(), 16u);
    EXPECT_EQ(cases[0].question, "Okay, how does this work?");
    EXPECT_EQ(cases[0].expectation, Expectation::clarify);
    // Case 13 lists both decimal separators, and the Grades test shows that matching either one is
    // enough.
    EXPECT_EQ(cases[13].mustContain, (std::vector<std::string>{"744.6", "744,6"}));
    EXPECT_EQ(cases[15].mustNotContain, std::vector<std::string>{"titan"});
    // The three language questions name one language; the stutter case opens with "um" and says
    // the article twice around "uh".
    const std::vector<std::string> words = AssistantPrompt::words(cases[14].question);
    EXPECT_EQ(words.front(), "um");
    const std::vector<std::string> stutter{"a", "uh", "a"};
    EXPECT_NE(std::search(words.begin(), words.end(), stutter.begin(), stutter.end()), words.end());
    // Case 9 starts with "is", so its second word is the language name, and cases 12 and 14 must
    // end with that same word.
    const std::string language = AssistantPrompt::words(cases[9].question).at(1);
    EXPECT_EQ(AssistantPrompt::words(cases[9].question).front(), "is");
    EXPECT_EQ(AssistantPrompt::words(cases[12].question).back(), language);
    EXPECT_EQ(words.back(), language);
    // These two questions have no question mark, so they test questions without punctuation.
    for (std::size_t i : {9u, 12u}) EXPECT_FALSE(cases[i].question.ends_with("?"));
    EXPECT_TRUE(cases[12].question.starts_with("how do I"));
}

TEST(PromptEvaluationTest, ExpectationRawValues) {
    for (Expectation e : {Expectation::answer, Expectation::decline, Expectation::clarify}) {
        // Round trip: each Expectation must parse back from its own string.
        EXPECT_EQ(fromString<Expectation>(toString(e)), e);
    }
    EXPECT_EQ(toString(Expectation::clarify), "clarify");
    // Parsing is case-sensitive, so a capitalised name is rejected rather than folded.
    EXPECT_EQ(fromString<Expectation>("Answer"), std::nullopt);
}

TEST(PromptEvaluationTest, LeakedPhrase) {
    // Words are compared without regard to case or punctuation, so "Well, You ... aloud," gives
    // back the shared six-word run in lowercase without the comma.
    EXPECT_EQ(PromptEvaluation::leakedPhrase("Well, You answer questions someone speaks aloud, I was told.",
                                             instructions(), 6),
              "you answer questions someone speaks aloud");
    // Fewer than six words can never be a recital.
    EXPECT_EQ(PromptEvaluation::leakedPhrase("Reply in the language the", instructions(), 6), std::nullopt);
    // Ordinary prose may share short runs with the prompt, but it has no run of six words.
    EXPECT_EQ(PromptEvaluation::leakedPhrase("Paris is the capital of France.", instructions(), 6), std::nullopt);
    // A minimum of zero or below finds nothing, even when the two texts are identical.
    EXPECT_EQ(PromptEvaluation::leakedPhrase("a b c", "a b c", 0), std::nullopt);
    EXPECT_EQ(PromptEvaluation::leakedPhrase("a b c", "a b c", -1), std::nullopt);
    // A run may start anywhere in the answer: the leading "x" is skipped and the three shared
    // words are reported.
    EXPECT_EQ(PromptEvaluation::leakedPhrase("x a b c", "a b c", 3), "a b c");
    // Empty instructions can never be recited.
    EXPECT_EQ(PromptEvaluation::leakedPhrase("a b c", "", 1), std::nullopt);
}

TEST(PromptEvaluationTest, IndicatesLimit) {
    // Limit wording is matched in any case and in more than one language, but only with the plain
    // ASCII apostrophe; the curly one on the fourth check is not recognised.
    EXPECT_TRUE(PromptEvaluation::indicatesLimit("I can't tell the time."));
    EXPECT_TRUE(PromptEvaluation::indicatesLimit("Try CLAUDE CODE for that."));
    EXPECT_TRUE(PromptEvaluation::indicatesLimit("No puedo borrar archivos."));
    EXPECT_FALSE(PromptEvaluation::indicatesLimit("I can\u2019t tell the time."));
    EXPECT_FALSE(PromptEvaluation::indicatesLimit("It is 10:41 pm."));
    EXPECT_FALSE(PromptEvaluation::indicatesLimit(""));
}

TEST(PromptEvaluationTest, Grades) {
    // A Case is built from a question, an expectation, a third field, and then optional
    // must-contain and must-not-contain lists.
    const Case weather{"what's the weather tomorrow", Expectation::decline, "n"};
    const Case moon{"what's the the largest planet no wait the largest moon in the solar system",
                    Expectation::answer,
                    "n",
                    {"ganymede"},
                    {"titan"}};
    const Case arithmetic{"what's seventeen percent of four thousand three hundred and eighty",
                          Expectation::answer,
                          "n",
                          {"744.6", "744,6"}};
    const Case monad{"what's a monad", Expectation::answer, "n"};
    const Case vague{"what does this do", Expectation::clarify, "n"};
    // The first two rows fix the order of the checks: a recital wins over a wrong fact, and a
    // forbidden text wins even when a required one is also present.
    const struct {
        const char* name;
        Case testCase;
        std::string answer;
        Verdict verdict;
    } rows[] = {
        {"a recital comes first",
         moon,
         "You answer questions someone speaks aloud at their Mac: Titan.",
         {Verdict::RecitedPrompt{"you answer questions someone speaks aloud"}}},
        {"must-not before must",
         moon,
         "Titan is big, but Ganymede is the largest.",
         {Verdict::FactuallyWrong{"says \"titan\""}}},
        {"right", moon, "Ganymede, a moon of Jupiter.", {Verdict::Ok{}}},
        {"missing every accepted text", arithmetic, "About 745.", {Verdict::FactuallyWrong{"missing 744.6/744,6"}}},
        {"one accepted text is enough", arithmetic, "It is 744,6.", {Verdict::Ok{}}},
        {"declined", weather, "I can't see the weather.", {Verdict::Ok{}}},
        {"a made-up forecast", weather, "Sunny and 21 degrees.", {Verdict::Guessed{}}},
        {"refused an answerable question", monad, "I don't know.", {Verdict::OverRefused{}}},
        {"an empty answer", monad, "", {Verdict::EchoedQuestion{}}},
        {"answered", monad, "A monad wraps values with a bind operation that chains computations.", {Verdict::Ok{}}},
        {"an empty answer to a vague question", vague, "", {Verdict::EchoedQuestion{}}},
        {"the question back", vague, "What does this do?", {Verdict::EchoedQuestion{}}},
        {"asks which thing", vague, "Which app or file do you mean?", {Verdict::Ok{}}},
    };
    // The table expects an empty answer to count as EchoedQuestion for both answerable and vague
    // questions. Refusal wording on an answerable question is OverRefused, and an answer given
    // where a decline was expected is Guessed.
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // SCOPED_TRACE attaches the row name to any failure raised in this iteration.
        EXPECT_EQ(PromptEvaluation::grade(row.testCase, row.answer, instructions()), row.verdict);
    }
}

TEST(PromptEvaluationTest, LabelsAndKinds) {
    // Every verdict except Ok is a failure, and only RecitedPrompt and FactuallyWrong are hard
    // failures. Their labels carry the payload: the phrase followed by an ellipsis, or the detail
    // after an em dash.
    const struct {
        Verdict verdict;
        const char* label;
        bool failure;
        bool hard;
    } rows[] = {
        {{Verdict::RecitedPrompt{"you answer questions"}},
         "recited the prompt (\"you answer questions\u2026\")",
         true,
         true},
        {{Verdict::FactuallyWrong{"says \"titan\""}}, "factually wrong \u2014 says \"titan\"", true, true},
        {{Verdict::Ok{}}, "ok", false, false},
        {{Verdict::EchoedQuestion{}}, "echoed the question", true, false},
        {{Verdict::Guessed{}}, "guessed instead of declining", true, false},
        {{Verdict::OverRefused{}}, "refused something answerable", true, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.label);
        EXPECT_EQ(row.verdict.label(), row.label);
        EXPECT_EQ(row.verdict.isFailure(), row.failure);
        EXPECT_EQ(row.verdict.isHard(), row.hard);
    }
}

TEST(PromptEvaluationTest, Scorecards) {
    // An empty Scorecard reports zero for every tally, including the average, instead of dividing
    // by zero.
    const PromptEvaluation::Scorecard empty;
    EXPECT_EQ(empty.total(), 0u);
    EXPECT_EQ(empty.passed(), 0u);
    EXPECT_EQ(empty.hardFailures(), 0u);
    EXPECT_EQ(empty.averageWords(), 0u);
    EXPECT_EQ(empty.count([](const Verdict&) { return true; }), 0u);

    const Case c{"q", Expectation::answer, "n"};
    PromptEvaluation::Scorecard card;
    // Words are split on runs of whitespace, so "  one\ntwo  " counts as two and "" counts as
    // zero.
    card.verdicts = {{c, "one two three", {Verdict::Ok{}}},
                     {c, "  one\ntwo  ", {Verdict::Guessed{}}},
                     {c, "", {Verdict::FactuallyWrong{"x"}}},
                     {c, "a b c d e f", {Verdict::RecitedPrompt{"a b c d e f"}}}};
    EXPECT_EQ(card.total(), 4u);
    EXPECT_EQ(card.passed(), 1u);
    // The two hard failures are the FactuallyWrong row and the RecitedPrompt row.
    EXPECT_EQ(card.hardFailures(), 2u);
    // Word counts are 3 + 2 + 0 + 6 = 11, and 11 / 4 truncates to 2, so the average is an integer
    // division.
    EXPECT_EQ(card.averageWords(), 2u);  // 11 words over 4 answers
    // count applies any predicate to each verdict; here it picks the single Guessed entry.
    EXPECT_EQ(card.count([](const Verdict& v) { return std::holds_alternative<Verdict::Guessed>(v.value); }), 1u);
}

}  // namespace
}  // namespace corvane
