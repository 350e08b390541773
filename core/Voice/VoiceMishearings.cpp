/*
 * Maps misheard phrases and words to what was meant, and builds the other spellings of a spoken
 * name to try when the name itself matches nothing. Two function-local tables hold the fixes: one
 * for whole folded texts and one for single words. variants folds the name and looks it up whole.
 * It then corrects it word by word and looks the corrected text up again, and for two or three
 * words it also runs them together. A set seeded with the folded name keeps each result unique and
 * never equal to the name.
 */
#include "Voice/VoiceMishearings.h"

#include <set>

#include "Voice/VoiceMatch.h"

namespace corvane::VoiceMishearings {

// variants looks keys up with folded text, so a key matches only when written the way folding
// leaves it.
const std::map<std::string, std::string, std::less<>>& phrases() {
    // Built once on first call; std::less<> lets a std::string_view be looked up without making a
    // std::string.
    static const std::map<std::string, std::string, std::less<>> table{
        {"vs code", "visual studio code"},
        {"vscode", "visual studio code"},
        {"v s code", "visual studio code"},
        {"claw code", "claude code"},
        {"chat gbt", "chatgpt"},
        {"ex code", "xcode"},
        {"i term", "iterm"},
    };
    return table;
}

const std::map<std::string, std::string, std::less<>>& tokens() {
    // Single words only. For example "cloud code" is corrected word by word to "claude code", and
    // "chapter two" to "chapter 2".
    static const std::map<std::string, std::string, std::less<>> table{
        {"cloud", "claude"},   {"clod", "claude"},    {"clot", "claude"},   {"claud", "claude"},  {"clawed", "claude"},
        {"clout", "claude"},   {"cloudy", "claude"},  {"clode", "claude"},  {"klaud", "claude"},  {"klod", "claude"},
        {"claudia", "claude"}, {"claudio", "claude"}, {"codecs", "codex"},  {"codec", "codex"},   {"kodak", "codex"},
        {"kodaks", "codex"},   {"kodex", "codex"},    {"curser", "cursor"}, {"cursur", "cursor"}, {"kurser", "cursor"},
        {"chad", "chat"},      {"zero", "0"},         {"cero", "0"},        {"one", "1"},         {"uno", "1"},
        {"two", "2"},          {"dos", "2"},          {"three", "3"},       {"tres", "3"},        {"four", "4"},
        {"cuatro", "4"},       {"five", "5"},         {"cinco", "5"},       {"six", "6"},         {"seis", "6"},
        {"seven", "7"},        {"siete", "7"},        {"eight", "8"},       {"ocho", "8"},        {"nine", "9"},
        {"nueve", "9"},        {"ten", "10"},         {"diez", "10"},
    };
    return table;
}

std::vector<std::string> variants(std::string_view name) {
    const std::string folded = VoiceMatch::fold(name);
    if (folded.empty()) return {};
    std::vector<std::string> out;
    // Seeding with the folded name is what keeps the name itself out of the result.
    std::set<std::string, std::less<>> seen{folded};
    const auto add = [&](std::string text) {
        if (text.empty() || seen.contains(text)) return;
        seen.insert(text);
        out.push_back(std::move(text));
    };
    // A whole-name fix comes first, e.g. "vs code" gives "visual studio code".
    if (auto meant = phrases().find(folded); meant != phrases().end()) add(meant->second);

    const std::vector<std::string> words = VoiceMatch::words(folded);
    std::vector<std::string> mapped;
    for (const std::string& word : words) {
        auto meant = tokens().find(word);
        // A word with no entry is kept as it is, so mapped has one entry per word, in order.
        mapped.push_back(meant == tokens().end() ? word : meant->second);
    }
    const auto joined = [](const std::vector<std::string>& parts, std::string_view separator) {
        std::string text;
        for (const std::string& part : parts) {
            if (!text.empty()) text += separator;
            text += part;
        }
        return text;
    };
    const std::string mappedText = joined(mapped, " ");
    add(mappedText);
    // A phrase fix can also follow word fixes: "chad gbt" maps to "chat gbt", which the phrase
    // table turns into "chatgpt".
    if (auto meant = phrases().find(mappedText); meant != phrases().end()) add(meant->second);
    // Runs short names together: "chat gpt" gives "chatgpt", and its corrected form, the same
    // text, is skipped by add. "cloud code" gives "cloudcode" and then "claudecode".
    if (words.size() == 2 || words.size() == 3) {
        add(joined(words, ""));
        add(joined(mapped, ""));
    }
    return out;
}

}  // namespace corvane::VoiceMishearings
