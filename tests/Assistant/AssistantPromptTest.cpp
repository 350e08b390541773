/*
 * Pins the assistant's default instructions byte for byte, together with their fixed limits, and
 * tests the text helpers that screen a transcript and an answer. Those helpers decide whether text
 * is worth asking, split it into folded words, tell whether it looks like a question, and tell
 * whether an answer only echoes the question. Each helper is checked through a table of inputs and
 * expected results.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Assistant/AssistantPrompt.h"
#include "Foundation/Text.h"

namespace corvane {
namespace {

using Words = std::vector<std::string>;

const char* const kParagraphs[] = {
    "You answer questions someone speaks aloud at their Mac. Your reply appears in a small panel under the notch, read "
    "at a glance.",
    "What reaches you is a raw speech transcript: expect filler like \"um\", false starts, repeated words, and words "
    "the recogniser misheard. Work out what was meant and answer that. When the speaker corrects themselves, answer "
    "only the corrected question. Never repeat the question back.",
    "Being right matters more than being short. Aim for one to three sentences, and take another if accuracy needs it. "
    "Prefer a plain sentence to a list.",
    "You have no clock, no internet, and cannot see this person's screen, files or code. Asked for something that "
    "needs one of those, say you don't have it and suggest Claude Code \u2014 in your own words, briefly. Never guess "
    "instead.",
    "You cannot do anything on this Mac either \u2014 only answer. Asked to open, change or control something, say "
    "briefly that you couldn't. Never invent steps, menu paths or web addresses; describe only what you are certain "
    "exists.",
    "Reply in the language the question was spoken in.",
    "If you cannot tell what the question refers to, ask which thing they mean.",
    "Plain sentences, **bold** for emphasis, a fenced code block when the answer is code. No headings, no tables.",
};

TEST(AssistantPromptTest, DefaultInstructionsBytes) {
    std::string expected;
    for (const char* paragraph : kParagraphs) {
        // The separator goes only between paragraphs, so the joined text neither starts nor ends
        // with a newline.
        if (!expected.empty()) expected += "\n\n";
        expected += paragraph;
    }
    const std::string& instructions = AssistantPrompt::defaultInstructions();
    EXPECT_EQ(instructions, expected);
    // Counts Unicode scalars, not bytes, so each em dash counts as one.
    EXPECT_EQ(Text::scalars(instructions).size(), 1248u);
    EXPECT_NE(instructions.find("filler like \"um\","), std::string::npos);
    EXPECT_FALSE(instructions.ends_with("\n"));
    EXPECT_EQ(AssistantPrompt::maximumResponseTokens, 512);
    EXPECT_EQ(AssistantPrompt::minimumWordCount, 1u);
}

TEST(AssistantPromptTest, WorthAsking) {
    EXPECT_FALSE(AssistantPrompt::isWorthAsking(""));
    // Blank text, including a line separator, is not worth asking, but a single visible character
    // such as "?" is.
    EXPECT_FALSE(AssistantPrompt::isWorthAsking(" \t\n\u2028"));
    EXPECT_TRUE(AssistantPrompt::isWorthAsking("why"));
    EXPECT_TRUE(AssistantPrompt::isWorthAsking("?"));
}

TEST(AssistantPromptTest, Words) {
    // Words are lowercased and stripped of accents and punctuation. Runs of spaces are collapsed,
    // and an apostrophe splits a word, so "What's" gives "what" and "s".
    EXPECT_EQ(AssistantPrompt::words("What's up?"), (Words{"what", "s", "up"}));
    EXPECT_EQ(AssistantPrompt::words("¿Qué  TAL,  José?"), (Words{"que", "tal", "jose"}));
    EXPECT_EQ(AssistantPrompt::words("  "), Words{});
}

TEST(AssistantPromptTest, LooksLikeAQuestion) {
    const struct {
        const char* text;
        bool question;
    } cases[] = {
        {"anything at all?", true},
        {"  run the tests?  \n", true},
        {"um, where is it", true},
        {"so, like, what's that", true},
        {"Okay how does this work", true},
        {"cómo funciona esto", true},
        {"tell me why", false},
        {"open spotify", false},
        {"", false},
        {"um uh", false},
        {"where?!", true},
        {"is it raining", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(AssistantPrompt::looksLikeAQuestion(c.text), c.question);
    }
}

TEST(AssistantPromptTest, Echo) {
    const struct {
        const char* name;
        const char* question;
        const char* answer;
        bool echo;
    } cases[] = {
        {"an empty answer", "what's the weather", "", true},
        {"a blank answer", "what's the weather", " \n ", true},
        {"the question repeated with a question mark", "Okay, how does this work?", "How does this work?", true},
        {"one new word and a question mark", "what does this do", "what does this thing do?", true},
        {"two new words", "what does this do", "it does nothing", false},
        {"more than two words longer", "what is it", "what is it is it is it", false},
        {"a short answer to a real question", "what is the capital of France", "the capital is Paris", false},
        {"a short answer to a real question, one new word", "is swift statically typed", "swift is statically typed",
         false},
        {"words of a statement given back", "close all my windows", "close my windows", true},
        {"a statement answered with new words", "close all my windows", "I cannot do that", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(AssistantPrompt::isEcho(c.question, c.answer), c.echo);
    }
}

}  // namespace
}  // namespace corvane
