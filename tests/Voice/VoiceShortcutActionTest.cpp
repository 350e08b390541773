/*
 * Checks that VoiceShortcutAction::propose proposes running a Shortcut only when the spoken name
 * picks out exactly one shortcut name in the context. It also checks which sentences the grammar
 * hands to the action. withShortcuts builds a context holding just the given names.
 */
#include <gtest/gtest.h>

#include "Voice/VoiceGrammar.h"
#include "Voice/VoiceShortcutAction.h"
#include "VoiceTestSupport.h"

namespace corvane {
namespace {

VoiceContext withShortcuts(std::vector<std::string> shortcuts) {
    VoiceContext context;
    context.shortcuts = std::move(shortcuts);
    return context;
}

TEST(VoiceShortcutActionTest, OneMatchingShortcut) {
    // Matching ignores case, and the proposal uses the shortcut's own spelling in its subject,
    // summary and effect.
    const auto proposal = VoiceShortcutAction::propose({{"name", "morning"}}, withShortcuts({"Morning", "Evening"}));
    ASSERT_TRUE(proposal.has_value());
    EXPECT_EQ(*proposal, (ActionProposal{"Voice.Shortcut", "Morning", "Run the Morning shortcut", std::nullopt,
                                         VoiceEffect{VoiceEffect::RunShortcut{"Morning"}}}));
}

// "morning" matches both "Morning Focus" and "Morning Run", and that ambiguity gives no proposal
// rather than a pick. So do an empty list, no match, a name with no words and a missing name.
TEST(VoiceShortcutActionTest, NothingWithoutExactlyOneShortcut) {
    const struct {
        const char* name;
        std::vector<std::string> shortcuts;
        VoiceArguments arguments;
    } cases[] = {
        {"no Shortcuts at all", {}, {{"name", "morning"}}},
        {"two Shortcuts match", {"Morning Focus", "Morning Run"}, {{"name", "morning"}}},
        {"none matches", {"Morning Focus"}, {{"name", "evening"}}},
        {"a blank name", {"Morning Focus"}, {{"name", " . "}}},
        {"no name", {"Morning Focus"}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(VoiceShortcutAction::propose(c.arguments, withShortcuts(c.shortcuts)), std::nullopt);
    }
}

TEST(VoiceShortcutActionTest, Triggers) {
    const std::vector<VoiceActionType> offering{VoiceActionType::of<VoiceShortcutAction>()};
    using Candidate = VoiceGrammar::Candidate;
    // Filler around the name is removed: "my", a trailing "shortcut", and "the shortcut called" or
    // its Spanish form. "run shortcut" leaves no name, so it yields no candidate.
    EXPECT_EQ(VoiceGrammar::candidates("run my morning focus shortcut", offering),
              (std::vector<Candidate>{{"Voice.Shortcut", {{"name", "morning focus"}, {"_verb", "run"}}}}));
    EXPECT_EQ(VoiceGrammar::candidates("run the shortcut called evening focus", offering),
              (std::vector<Candidate>{{"Voice.Shortcut", {{"name", "evening focus"}, {"_verb", "run"}}}}));
    EXPECT_EQ(VoiceGrammar::candidates("ejecuta el atajo llamado modo noche", offering),
              (std::vector<Candidate>{{"Voice.Shortcut", {{"name", "modo noche"}, {"_verb", "ejecuta"}}}}));
    EXPECT_EQ(VoiceGrammar::candidates("run shortcut", offering), std::vector<Candidate>{});
}

}  // namespace
}  // namespace corvane
