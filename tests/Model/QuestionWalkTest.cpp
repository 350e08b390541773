#include <gtest/gtest.h>

#include "Model/QuestionWalk.h"

namespace corvane {
namespace {

QuestionPrompt prompt(std::string question, std::optional<std::string> header = std::nullopt) {
    return QuestionPrompt{
        .question = std::move(question), .header = std::move(header), .options = {{"A", std::nullopt}}};
}

QuestionWalk::Outcome finished(std::string reply) { return QuestionWalk::Finished{std::move(reply)}; }

TEST(QuestionWalk, OneQuestionFinishesWithTheAnswerUntouched) {
    QuestionWalk walk({prompt("Proceed?")});
    EXPECT_TRUE(walk.isLast());
    EXPECT_FALSE(walk.position().has_value());
    const std::string answer = "Yes, but \"carefully\"\nand slowly ";
    EXPECT_EQ(walk.answer(answer), finished(answer));
    EXPECT_EQ(walk.step(), 0u);
    EXPECT_EQ(walk.answers(), (std::vector<std::optional<std::string>>{answer}));
}

TEST(QuestionWalk, ThreeQuestionsStepBackAndKeepAnswers) {
    QuestionWalk walk({prompt("Which size?", "Size"), prompt("Which color?", "Color"), prompt("Gift wrap?", "Wrap")});
    EXPECT_EQ(walk.position(), "1 of 3");
    EXPECT_FALSE(walk.canGoBack());
    EXPECT_FALSE(walk.earlierAnswers().has_value());

    EXPECT_EQ(walk.answer("Large"), QuestionWalk::Outcome(QuestionWalk::Next{}));
    EXPECT_EQ(walk.answer("dark\n  blue"), QuestionWalk::Outcome(QuestionWalk::Next{}));
    EXPECT_EQ(walk.position(), "3 of 3");
    EXPECT_TRUE(walk.isLast());
    EXPECT_EQ(walk.earlierAnswers(), "Size: Large · Color: dark blue");
    EXPECT_FALSE(walk.currentAnswer().has_value());

    walk.back();
    EXPECT_EQ(walk.position(), "2 of 3");
    EXPECT_EQ(walk.currentAnswer(), "dark\n  blue");
    EXPECT_EQ(walk.earlierAnswers(), "Size: Large");
    EXPECT_EQ(walk.current(), prompt("Which color?", "Color"));

    EXPECT_EQ(walk.answer("red"), QuestionWalk::Outcome(QuestionWalk::Next{}));
    EXPECT_EQ(walk.answer("no"), finished(R"("Size"="Large", "Color"="red", "Wrap"="no")"));
    // A finished walk can be answered again: the last answer is replaced.
    EXPECT_EQ(walk.answer("yes"), finished(R"("Size"="Large", "Color"="red", "Wrap"="yes")"));
    EXPECT_EQ(walk.step(), 2u);
}

TEST(QuestionWalk, BackAtTheStartDoesNothing) {
    QuestionWalk walk({prompt("A?"), prompt("B?")});
    walk.back();
    EXPECT_EQ(walk.step(), 0u);
    EXPECT_EQ(walk.position(), "1 of 2");
}

TEST(QuestionWalk, ReplyPairsOnlyWhatBothListsHold) {
    EXPECT_EQ(QuestionWalk::reply({prompt("A?"), prompt("B?")}, {"x"}), R"("A?"="x")");
    EXPECT_EQ(QuestionWalk::reply({prompt("A?")}, {}), "");
    EXPECT_EQ(QuestionWalk::reply({}, {"first", "second"}), "first");
}

TEST(QuestionWalk, LabelsFallBackToTheQuestionWhenHeadersDoNotNameOnePrompt) {
    struct Row {
        std::string name;
        std::vector<QuestionPrompt> prompts;
        std::string reply;
    };
    const Row rows[] = {
        {"shared header",
         {prompt("Scope of tests?", "Scope"), prompt("Scope of docs?", "Scope")},
         R"("Scope of tests?"="1", "Scope of docs?"="2")"},
        {"shared after trimming", {prompt("One?", " Scope"), prompt("Two?", "Scope\n")}, R"("One?"="1", "Two?"="2")"},
        {"spaces only", {prompt("One?", "   "), prompt("Two?", "Two")}, R"("One?"="1", "Two"="2")"},
        {"empty header", {prompt("One?", ""), prompt("Two?")}, R"("One?"="1", "Two?"="2")"},
        {"trimmed header", {prompt("One?", "  Mode\t"), prompt("Two?")}, R"("Mode"="1", "Two?"="2")"},
        {"header compared exactly", {prompt("One?", "Scope"), prompt("Two?", "scope")}, R"("Scope"="1", "scope"="2")"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(QuestionWalk::reply(row.prompts, {"1", "2"}), row.reply);
    }
}

TEST(QuestionWalk, MultiQuestionReplyQuotesAndCollapses) {
    const std::vector<QuestionPrompt> prompts{prompt("Path?", "Path"), prompt("Note?", R"(Say "hi")")};
    const std::string reply = QuestionWalk::reply(prompts, {R"(C:\temp "new")", "line one\n\tline two  "});
    EXPECT_EQ(reply, R"("Path"="C:\\temp \"new\"", "Say \"hi\""="line one line two")");
}

TEST(QuestionWalk, WalkWithoutQuestions) {
    QuestionWalk walk(std::vector<QuestionPrompt>{});
    EXPECT_FALSE(walk.current().has_value());
    EXPECT_FALSE(walk.currentAnswer().has_value());
    EXPECT_TRUE(walk.isLast());
    EXPECT_FALSE(walk.position().has_value());
    EXPECT_FALSE(walk.earlierAnswers().has_value());
    EXPECT_EQ(walk.answer("  as typed "), finished("  as typed "));
    EXPECT_TRUE(walk.answers().empty());
}

TEST(QuestionWalk, LongListsAreLabelledInOnePass) {
    // The question tool sets no limit on the number of questions; labelling each one must not
    // compare its header with every other one.
    constexpr std::size_t count = 20000;
    std::vector<QuestionPrompt> prompts;
    for (std::size_t i = 0; i < count; ++i)
        prompts.push_back(prompt("Q" + std::to_string(i) + "?", "H" + std::to_string(i)));
    prompts.back().header = "H0";  // shares its header with the first: both fall back to their questions
    QuestionWalk walk(prompts);
    for (std::size_t i = 0; i + 1 < count; ++i) walk.answer("a");
    const std::string recap = *walk.earlierAnswers();
    EXPECT_TRUE(recap.starts_with("Q0?: a · H1: a · ")) << recap.substr(0, 40);
    EXPECT_TRUE(recap.ends_with(" · H19998: a")) << recap.substr(recap.size() - 40);

    const auto outcome = walk.answer("b");
    ASSERT_TRUE(std::holds_alternative<QuestionWalk::Finished>(outcome));
    const std::string& reply = std::get<QuestionWalk::Finished>(outcome).reply;
    EXPECT_TRUE(reply.starts_with(R"("Q0?"="a", "H1"="a", )")) << reply.substr(0, 40);
    EXPECT_TRUE(reply.ends_with(R"(, "Q19999?"="b")")) << reply.substr(reply.size() - 40);
}

TEST(QuestionWalk, EmptyAnswerCountsInTheRecap) {
    QuestionWalk walk({prompt("A?", "First"), prompt("B?")});
    walk.answer("");
    EXPECT_EQ(walk.earlierAnswers(), "First: ");
}

}  // namespace
}  // namespace corvane
