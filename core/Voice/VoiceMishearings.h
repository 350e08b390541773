// Known mishearings of product names and number words, and the names offered to speech
// recognition as words to expect. A spoken name that matches nothing is tried again in its
// corrected forms.
#pragma once

#include <array>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace corvane::VoiceMishearings {

// Whole folded texts that are misheard, and what was meant.
const std::map<std::string, std::string, std::less<>>& phrases();

// Single folded words that are misheard, and what was meant.
const std::map<std::string, std::string, std::less<>>& tokens();

// The names the application offers to its speech recogniser, in this order.
inline constexpr std::array<std::string_view, 10> recognitionVocabulary = {
    "Claude", "Claude Code", "Codex", "ChatGPT", "Cursor", "VS Code", "Visual Studio Code", "Xcode", "iTerm", "Corvane",
};

// The corrected forms of a spoken name to try besides the name itself, in order: the phrase
// meant by the whole name, the name with each word corrected, the phrase meant by that, and for
// two or three words, the words run together before and after correction. Never the folded name
// itself, never a text twice, never an empty text.
std::vector<std::string> variants(std::string_view name);

}  // namespace corvane::VoiceMishearings
