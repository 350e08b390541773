/*
 * Reads the model's `action`, `arguments` and `answer` fields into either an answer or an offered
 * action. resolve checks the normalized action name against the refusal words, then asks
 * SpokenActionCatalog to match it among the offered types, and otherwise falls back to the trimmed
 * answer. dictionary cleans the argument pairs that an action carries.
 */
#include "Voice/VoiceReply.h"

#include "Foundation/Text.h"
#include "Voice/SpokenActionCatalog.h"

namespace corvane {

const std::set<std::string, std::less<>>& VoiceReply::refusals() {
    // The empty string is listed so that a blank action field counts as no action.
    static const std::set<std::string, std::less<>> names{"",   "none",   "no",      "null",   "nil",
                                                          "na", "answer", "nothing", "unknown"};
    return names;
}

VoiceReply VoiceReply::resolve(std::string_view action, const ArgumentPairs& arguments, std::string_view answer,
                               const std::vector<VoiceActionType>& offering) {
    std::string trimmedAnswer = Text::trimWhiteSpaceAndNewlines(answer);
    // Refusals are checked first, so these words give the answer without the catalogue being
    // asked.
    if (refusals().contains(SpokenActionCatalog::normalized(action))) return {Answer{std::move(trimmedAnswer)}};
    if (const std::optional<VoiceActionType> found = SpokenActionCatalog::resolve(action, offering)) {
        // The name stored is the matched type's tool name, not the text the model wrote.
        return {Action{found->toolName(), dictionary(arguments)}};
    }
    return {Answer{std::move(trimmedAnswer)}};
}

VoiceArguments VoiceReply::dictionary(const ArgumentPairs& pairs) {
    VoiceArguments out;
    for (const auto& [name, value] : pairs) {
        std::string key = Text::lowercased(Text::trimWhiteSpaceAndNewlines(name));
        std::string text = Text::trimWhiteSpaceAndNewlines(value);
        if (key.empty() || text.empty()) continue;
        // For [("Name", "a"), (" name ", "b")] the result is {"name": "a"}.
        out.emplace(std::move(key), std::move(text));  // keeps the first value of a name
    }
    return out;
}

}  // namespace corvane
