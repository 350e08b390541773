/*
 * Tests three pure decision functions of the assistant: whether typed text reads as a question and
 * which routes it could take, what a single Escape press removes, and whether the pointer leaving
 * an answer dismisses it. Each function depends only on its inputs, so the tests list input
 * combinations and check the single outcome for each.
 */
#include <gtest/gtest.h>

#include <vector>

#include "Assistant/AnswerDismissal.h"
#include "Assistant/AssistantEscape.h"
#include "Assistant/PromptRouting.h"

namespace corvane {
namespace {

using Route = PromptRouting::Route;

// The table expects blank text and any text ending in "?" to count as a question. Otherwise the
// first word must be an English question word in any case, possibly inside brackets or quotes. A
// filler word before it, a curly apostrophe, a comma join, text in another language or an invalid
// leading byte each defeat the match.
TEST(PromptRoutingTest, ReadsAsQuestion) {
    const struct {
        const char* text;
        bool question;
    } cases[] = {
        {"", true},
        {" \t\n", true},
        {"What's the weather tomorrow", true},
        {"whats up", true},
        {"fix the failing test?", true},
        {"how do I run a shortcut on a mac", true},
        {"fix the failing test", false},
        {"(why)", true},
        {"\"Why\" not", true},
        {"... later", false},
        {"what\u2019s up", false},
        {"como funciona esto", false},
        {"como funciona esto?", true},
        {"tell me why", false},
        {"  \n  Would you", true},
        {"WILL it build", true},
        {"um what is it", false},
        {"what,is", false},
        {"\xFF what", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(PromptRouting::readsAsQuestion(c.text), c.question);
    }
    // The English list holds exactly 26 words, so changing the list means updating this count.
    EXPECT_EQ(PromptRouting::englishQuestionWords().size(), 26u);
}

TEST(PromptRoutingTest, Candidates) {
    // A command offers two routes in this order, while text that reads as a question, or blank
    // text, yields no candidates.
    EXPECT_EQ(PromptRouting::candidates("fix the failing test"),
              (std::vector<Route>{Route::claudeCode, Route::answer}));
    EXPECT_EQ(PromptRouting::candidates("why is it failing"), std::vector<Route>{});
    EXPECT_EQ(PromptRouting::candidates("   "), std::vector<Route>{});
}

// One press removes the outermost layer, in this priority: a pending card, then typed text in an
// open bar, then the open bar itself, then a presented answer; with none of these the key passes
// through.
TEST(AssistantEscapeTest, PeelsOneLayerPerPress) {
    using Step = AssistantEscape::Step;
    // A pending card wins over every combination of the other three flags.
    for (bool text : {false, true}) {
        for (bool open : {false, true}) {
            for (bool presenting : {false, true}) {
                EXPECT_EQ(AssistantEscape::step(
                              {.hasPending = true, .barHasText = text, .barOpen = open, .isPresenting = presenting}),
                          Step::dismissCard);
            }
        }
    }
    for (bool presenting : {false, true}) {
        EXPECT_EQ(AssistantEscape::step(
                      {.hasPending = false, .barHasText = true, .barOpen = true, .isPresenting = presenting}),
                  Step::clearTypedText);
        EXPECT_EQ(AssistantEscape::step(
                      {.hasPending = false, .barHasText = false, .barOpen = true, .isPresenting = presenting}),
                  Step::closeBar);
    }
    EXPECT_EQ(AssistantEscape::step({.hasPending = false, .barHasText = false, .barOpen = false, .isPresenting = true}),
              Step::dismissAnswer);
    // Typed text in a closed bar is ignored, so the presented answer goes instead.
    EXPECT_EQ(AssistantEscape::step({.hasPending = false, .barHasText = true, .barOpen = false, .isPresenting = true}),
              Step::dismissAnswer);
    EXPECT_EQ(
        AssistantEscape::step({.hasPending = false, .barHasText = false, .barOpen = false, .isPresenting = false}),
        Step::pass);
    EXPECT_EQ(AssistantEscape::step({.hasPending = false, .barHasText = true, .barOpen = false, .isPresenting = false}),
              Step::pass);
}

// Leaving with the pointer dismisses only an answer that is showing and has been hovered since it
// appeared, and never while a card is pending.
TEST(AnswerDismissalTest, OnlyAHoveredAnswerWithoutACardGoes) {
    for (bool showing : {false, true}) {
        for (bool hovered : {false, true}) {
            EXPECT_FALSE(AnswerDismissal::onPointerExit(
                {.answerShowing = showing, .hoveredSinceAnswer = hovered, .hasPendingCard = true}));
            EXPECT_EQ(AnswerDismissal::onPointerExit(
                          {.answerShowing = showing, .hoveredSinceAnswer = hovered, .hasPendingCard = false}),
                      showing && hovered);
        }
    }
}

}  // namespace
}  // namespace corvane
