/*
 * Holds the model's answering instructions and the word tests run before and after asking. The
 * instructions live in a function-local static that is built on the first call. Question detection
 * and echo detection share one folded, punctuation-split word list. The echo test falls back on
 * the question test when an answer neither adds words nor ends with "?".
 */
#include "Assistant/AssistantPrompt.h"

#include <algorithm>

#include "Foundation/Text.h"
#include "Voice/VoiceGrammar.h"
#include "Voice/VoiceMatch.h"

namespace corvane::AssistantPrompt {

const std::string& defaultInstructions() {
    static const std::string text =
        "You answer questions someone speaks aloud at their Mac. Your reply appears in a small panel under the "
        "notch, read at a glance."
        "\n\n"
        "What reaches you is a raw speech transcript: expect filler like \"um\", false starts, repeated words, and "
        "words the recogniser misheard. Work out what was meant and answer that. When the speaker corrects "
        "themselves, answer only the corrected question. Never repeat the question back."
        "\n\n"
        "Being right matters more than being short. Aim for one to three sentences, and take another if accuracy "
        "needs it. Prefer a plain sentence to a list."
        "\n\n"
        "You have no clock, no internet, and cannot see this person's screen, files or code. Asked for something "
        "that needs one of those, say you don't have it and suggest Claude Code \u2014 in your own words, briefly. "
        "Never guess instead."
        "\n\n"
        "You cannot do anything on this Mac either \u2014 only answer. Asked to open, change or control something, "
        "say briefly that you couldn't. Never invent steps, menu paths or web addresses; describe only what you are "
        "certain exists."
        "\n\n"
        "Reply in the language the question was spoken in."
        "\n\n"
        "If you cannot tell what the question refers to, ask which thing they mean."
        "\n\n"
        "Plain sentences, **bold** for emphasis, a fenced code block when the answer is code. No headings, no "
        "tables.";
    return text;
}

bool isWorthAsking(std::string_view transcript) { return Text::words(transcript).size() >= minimumWordCount; }

std::vector<std::string> words(std::string_view text) { return VoiceMatch::words(VoiceMatch::fold(text)); }

bool looksLikeAQuestion(std::string_view text) {
    // A trailing question mark decides on its own, before any word is read.
    if (Text::trimWhiteSpaceAndNewlines(text).ends_with('?')) return true;
    for (const std::string& word : words(text)) {
        if (VoiceGrammar::fillers().contains(word)) continue;
        // The loop returns at the first word that is not a filler, so later words never count.
        return VoiceGrammar::foldedQuestionWords().contains(word);
    }
    return false;
}

bool isEcho(std::string_view question, std::string_view answer) {
    const std::vector<std::string> asked = words(question);
    const std::vector<std::string> answered = words(answer);
    if (answered.empty()) return true;
    // More than two extra words means real content: a 4-word question with a 7-word answer is no
    // echo.
    if (answered.size() > asked.size() + 2) return false;
    const auto isNew = [&](const std::string& word) {
        return std::find(asked.begin(), asked.end(), word) == asked.end();
    };
    // Two words absent from the question make a real answer; one new word is tolerated.
    if (std::count_if(answered.begin(), answered.end(), isNew) >= 2) return false;
    if (Text::trimWhiteSpaceAndNewlines(answer).ends_with('?')) return true;
    // A near-copy that does not end with "?" is an echo only when the question did not read as
    // one.
    return !looksLikeAQuestion(question);
}

}  // namespace corvane::AssistantPrompt
