/*
 * Pins VoiceMishearings: the ordered list of alternative spellings made for a heard name, the two
 * lookup tables behind it, and the vocabulary given to speech recognition. The table entries are
 * checked against VoiceMatch::fold and VoiceMatch::words, so they stay in the same folded form as
 * the text they are compared with.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "Voice/VoiceMatch.h"
#include "Voice/VoiceMishearings.h"

namespace corvane {
namespace {

using Texts = std::vector<std::string>;

TEST(VoiceMishearingsTest, VariantsInOrder) {
    const struct {
        std::string name;
        Texts variants;
    } cases[] = {
        {"vs code", {"visual studio code", "vscode"}},
        {"VS Code", {"visual studio code", "vscode"}},
        {"claw code", {"claude code", "clawcode"}},
        {"open cloud", {"open claude", "opencloud", "openclaude"}},
        {"cloud", {"claude"}},
        {"Cloud Code", {"claude code", "cloudcode", "claudecode"}},
        {"xcode", {}},
        {"ex code", {"xcode", "excode"}},
        {"v s code", {"visual studio code", "vscode"}},
        {"chad gbt", {"chat gbt", "chatgpt", "chadgbt", "chatgbt"}},
        {"kodak two", {"codex 2", "kodaktwo", "codex2"}},
        {"i term", {"iterm"}},
        {"one two three four", {"1 2 3 4"}},
        {"the big red button", {}},
        {"", {}},
        {"?!", {}},
    };
    // Each expected list is compared in order, so the position of every variant is part of the
    // contract. Corrected forms and the name run together both appear, number words become digits,
    // and case is ignored. A name with nothing to correct, a blank name or punctuation alone gives
    // an empty list.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(VoiceMishearings::variants(c.name), c.variants);
    }
}

TEST(VoiceMishearingsTest, VariantsNeverRepeatNorGiveTheNameBack) {
    for (const char* name : {"vscode", "claude code", "cloud cloud", "i term", "iterm", "one", "a b c", "codex"}) {
        SCOPED_TRACE(name);
        // Whatever the input, the result holds no duplicates, no empty string and never the folded
        // name itself; "cloud cloud" checks that a correction applied twice is still listed once.
        const Texts variants = VoiceMishearings::variants(name);
        const std::set<std::string> distinct(variants.begin(), variants.end());
        EXPECT_EQ(distinct.size(), variants.size());
        EXPECT_FALSE(distinct.contains(VoiceMatch::fold(name)));
        EXPECT_FALSE(distinct.contains(""));
    }
}

TEST(VoiceMishearingsTest, TablesHoldFoldedWords) {
    EXPECT_EQ(VoiceMishearings::phrases().size(), 7u);
    EXPECT_EQ(VoiceMishearings::tokens().size(), 43u);
    // Phrase keys and values must already be in folded form. Every token key must be a single
    // word, and its replacement must be folded, though it may be a digit string such as "10".
    for (const auto& [heard, meant] : VoiceMishearings::phrases()) {
        EXPECT_EQ(VoiceMatch::fold(heard), heard);
        EXPECT_EQ(VoiceMatch::fold(meant), meant);
    }
    for (const auto& [heard, meant] : VoiceMishearings::tokens()) {
        EXPECT_EQ(VoiceMatch::words(heard).size(), 1u) << heard;
        EXPECT_EQ(VoiceMatch::fold(meant), meant);
    }
    EXPECT_EQ(VoiceMishearings::tokens().at("claudio"), "claude");
    EXPECT_EQ(VoiceMishearings::tokens().at("diez"), "10");
    EXPECT_EQ(VoiceMishearings::phrases().at("chat gbt"), "chatgpt");
}

TEST(VoiceMishearingsTest, RecognitionVocabulary) {
    // Unlike the folded tables, the recognition vocabulary keeps its capitalisation, and its order
    // is compared exactly.
    const Texts expected{"Claude",  "Claude Code",        "Codex", "ChatGPT", "Cursor",
                         "VS Code", "Visual Studio Code", "Xcode", "iTerm",   "Corvane"};
    EXPECT_EQ(Texts(VoiceMishearings::recognitionVocabulary.begin(), VoiceMishearings::recognitionVocabulary.end()),
              expected);
}

}  // namespace
}  // namespace corvane
