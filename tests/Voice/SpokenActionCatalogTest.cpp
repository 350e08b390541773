/*
 * Checks SpokenActionCatalog's seven voice actions against VoiceActionCatalog's descriptions. It
 * also checks name lookups, offerings, resolution from speech, proposals for tools the model
 * names, and the prompt text. Each action points at its catalog description and holds triggers
 * made of folded single words. offered(flag) decides whether the Shortcut action is included.
 * Spoken resolution tries the offered actions in order and moves on when one declines.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Model/VoiceActionCatalog.h"
#include "Voice/SpokenActionCatalog.h"
#include "Voice/VoiceAgentAction.h"
#include "Voice/VoiceAudioOutputAction.h"
#include "Voice/VoiceClipboardAction.h"
#include "Voice/VoiceMatch.h"
#include "Voice/VoiceMediaAction.h"
#include "Voice/VoiceOpenAction.h"
#include "Voice/VoiceShortcutAction.h"
#include "Voice/VoiceVolumeAction.h"
#include "VoiceTestSupport.h"

namespace corvane {
namespace {

using Names = std::vector<std::string>;

// Reduces actions to their tool names, so whole lists can be compared in order.
Names toolNames(const std::vector<VoiceActionType>& actions) {
    Names names;
    for (const VoiceActionType& action : actions) names.push_back(action.toolName());
    return names;
}

TEST(SpokenActionCatalogTest, EveryActionUsesTheOneDescription) {
    // The policy's lookups and the spoken side read the very same descriptions.
    const auto& actions = SpokenActionCatalog::all();
    const auto& descriptions = VoiceActionCatalog::descriptions();
    ASSERT_EQ(actions.size(), 7u);
    ASSERT_EQ(descriptions.size(), 7u);
    for (std::size_t i = 0; i < actions.size(); ++i) {
        SCOPED_TRACE(descriptions[i].toolName);
        // This compares pointers, not contents: each action's description is the catalog's own
        // element at the same index. Lookup by tool name returns that same address.
        EXPECT_EQ(actions[i].description, &descriptions[i]);
        EXPECT_EQ(actions[i].description, VoiceActionCatalog::action(actions[i].toolName()));
        EXPECT_FALSE(actions[i].triggers->empty());
        // Every trigger's argument must be one of its action's described parameters.
        for (const VoiceTrigger& trigger : *actions[i].triggers) {
            const auto& parameters = actions[i].description->parameters;
            EXPECT_NE(std::find(parameters.begin(), parameters.end(), trigger.argument), parameters.end());
        }
    }
    EXPECT_EQ(toolNames(actions), (Names{"Voice.Clipboard", "Voice.AudioOutput", "Voice.Agent", "Voice.Shortcut",
                                         "Voice.Open", "Voice.Volume", "Voice.Media"}));
}

TEST(SpokenActionCatalogTest, TriggerWordsAreFolded) {
    for (const VoiceActionType& action : SpokenActionCatalog::all()) {
        for (const VoiceTrigger& trigger : *action.triggers) {
            for (const auto* list : {&trigger.verbs, &trigger.objects, &trigger.prepositions}) {
                for (const std::string& word : *list) {
                    SCOPED_TRACE(action.toolName() + ": " + word);
                    // Each word must already equal its folded form and be exactly one word. Spoken
                    // words, once folded, can then be compared directly.
                    EXPECT_EQ(VoiceMatch::fold(word), word);
                    EXPECT_EQ(VoiceMatch::words(word).size(), 1u);
                }
            }
        }
    }
}

TEST(SpokenActionCatalogTest, PolicyLookups) {
    EXPECT_TRUE(VoiceActionCatalog::isVoiceTool("Voice.Open"));
    // This is a case-sensitive prefix check on "Voice.", so the bare prefix passes and
    // "voice.open" fails.
    EXPECT_TRUE(VoiceActionCatalog::isVoiceTool("Voice."));
    EXPECT_FALSE(VoiceActionCatalog::isVoiceTool("voice.open"));
    EXPECT_FALSE(VoiceActionCatalog::isVoiceTool("Bash"));
    EXPECT_EQ(VoiceActionCatalog::riskFloorReason("Voice.Agent"), "sends a spoken instruction to a coding agent");
    EXPECT_EQ(VoiceActionCatalog::riskFloorReason("Voice.Shortcut"),
              "runs a Shortcut, and a Shortcut's steps can be changed after you allow it");
    // Only Agent and Shortcut have a risk floor, and the lookup is case-sensitive, so
    // "Voice.agent" has none.
    for (const char* name : {"Voice.Clipboard", "Voice.AudioOutput", "Voice.Open", "Voice.Volume", "Voice.Media",
                             "Voice.agent", "Voice.Nothing"}) {
        EXPECT_EQ(VoiceActionCatalog::riskFloorReason(name), std::nullopt) << name;
    }
    EXPECT_EQ(VoiceActionCatalog::exactRuleSummary("Voice.Agent"), "Only this exact request");
    EXPECT_EQ(VoiceActionCatalog::exactRuleSummary("Voice.Nothing"), std::nullopt);
}

TEST(SpokenActionCatalogTest, Offerings) {
    // The offered order differs from all(): Volume and Media come before Shortcut and Open.
    // Without the flag, Shortcut is left out, and registered() equals that smaller offering.
    EXPECT_EQ(toolNames(SpokenActionCatalog::offered(true)),
              (Names{"Voice.Clipboard", "Voice.AudioOutput", "Voice.Agent", "Voice.Volume", "Voice.Media",
                     "Voice.Shortcut", "Voice.Open"}));
    const Names six{"Voice.Clipboard", "Voice.AudioOutput", "Voice.Agent", "Voice.Volume", "Voice.Media", "Voice.Open"};
    EXPECT_EQ(toolNames(SpokenActionCatalog::offered(false)), six);
    EXPECT_EQ(toolNames(SpokenActionCatalog::registered()), six);
    EXPECT_EQ(SpokenActionCatalog::maximumSummaryLength, 96u);
}

TEST(SpokenActionCatalogTest, NormalizedNames) {
    // normalized trims, lowercases and drops spaces, dashes and dots. It strips one leading
    // "Voice." in any case, but only when written with the dot and an ASCII "o". So
    // "Voice.Voice.Open" keeps the second "voice", and "voice open" becomes "voiceopen".
    const struct {
        const char* name;
        const char* normalized;
    } cases[] = {
        {"Voice.AudioOutput", "audiooutput"},
        {"audio output", "audiooutput"},
        {"AUDIO-OUTPUT", "audiooutput"},
        {" audiooutput ", "audiooutput"},
        {"Voice.", ""},
        {"voice open", "voiceopen"},
        {"VOICE.volume", "volume"},
        {"\n Voice.Open \t", "open"},
        {"Voice.Voice.Open", "voiceopen"},
        {"Vóice.Open", "vóiceopen"},
        {"", ""},
        {"  ", ""},
        {"Ünïcode", "ünïcode"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(SpokenActionCatalog::normalized(c.name), c.normalized);
    }
}

TEST(SpokenActionCatalogTest, ResolveByName) {
    const auto& seven = SpokenActionCatalog::offered(true);
    for (const char* name : {"open", "Open", "Voice.Open", "  VOICE.OPEN \n"}) {
        SCOPED_TRACE(name);
        // Names are compared after normalizing, so "voice open", whose form is "voiceopen", and
        // the bare prefix find nothing. Neither does an action missing from the given list.
        const auto found = SpokenActionCatalog::resolve(name, seven);
        ASSERT_TRUE(found.has_value());
        EXPECT_EQ(found->toolName(), "Voice.Open");
    }
    EXPECT_EQ(SpokenActionCatalog::resolve("voice open", seven), std::nullopt);
    EXPECT_EQ(SpokenActionCatalog::resolve("", seven), std::nullopt);
    EXPECT_EQ(SpokenActionCatalog::resolve("   ", seven), std::nullopt);
    EXPECT_EQ(SpokenActionCatalog::resolve("Voice.", seven), std::nullopt);
    EXPECT_EQ(SpokenActionCatalog::resolve("shortcut", SpokenActionCatalog::offered(false)), std::nullopt);
    EXPECT_EQ(SpokenActionCatalog::resolve("shortcut", seven)->toolName(), "Voice.Shortcut");
    EXPECT_EQ(SpokenActionCatalog::resolve("open", {}), std::nullopt);
}

TEST(SpokenActionCatalogTest, SpokenResolutionGoesOnWhenAnActionDeclines) {
    // The context holds the apps, the clipboard and, later, the audio outputs that actions consult
    // before proposing.
    VoiceContext context;
    context.apps = {{"/Applications/Slack.app", "Slack", {}}};
    context.clipboard = {testsupport::fromApp(testsupport::textItem(1, "hello"), "Notes")};
    // "play" is a verb of the audio-output and the media actions: with no outputs the audio
    // action declines, and the media action proposes.
    const auto proposal =
        SpokenActionCatalog::resolve("play this song on the kitchen tv", context, SpokenActionCatalog::offered(false));
    ASSERT_TRUE(proposal.has_value());
    EXPECT_EQ(proposal->toolName, "Voice.Media");
    // With the output there, the audio action, offered earlier, wins.
    context.audioOutputs = {voicetest::device("tv", "Kitchen TV")};
    EXPECT_EQ(
        SpokenActionCatalog::resolve("play this song on the kitchen tv", context, SpokenActionCatalog::offered(false))
            ->toolName,
        "Voice.AudioOutput");
    // Empty speech or an empty action list gives nothing. "open slack" proposes with the app's
    // display name "Slack" as its subject.
    EXPECT_EQ(SpokenActionCatalog::resolve("", context, SpokenActionCatalog::offered(false)), std::nullopt);
    EXPECT_EQ(SpokenActionCatalog::resolve("open slack", context, {}), std::nullopt);
    EXPECT_EQ(SpokenActionCatalog::resolve("open slack", context, SpokenActionCatalog::offered(false))->subject,
              "Slack");
}

TEST(SpokenActionCatalogTest, ProposeWhatTheModelNamed) {
    VoiceContext context;
    context.shortcuts = {"Morning Focus"};
    // The model's tool name is normalized, so a leading space and odd case are ignored. "morning
    // focus" yields the context's spelling "Morning Focus". Shortcut is unreachable when not
    // offered, and an unknown tool gives nothing.
    EXPECT_EQ(SpokenActionCatalog::propose(" voice.SHORTCUT", {{"name", "morning focus"}}, context,
                                           SpokenActionCatalog::offered(true))
                  ->subject,
              "Morning Focus");
    EXPECT_EQ(SpokenActionCatalog::propose("shortcut", {{"name", "morning focus"}}, context,
                                           SpokenActionCatalog::offered(false)),
              std::nullopt);
    EXPECT_EQ(SpokenActionCatalog::propose("Voice.Teleport", {}, context, SpokenActionCatalog::offered(true)),
              std::nullopt);
}

TEST(SpokenActionCatalogTest, PromptCatalogue) {
    // Each action gets a line "- tool(parameters) — description", in list order and joined by
    // newlines with none trailing. An empty list gives an empty string.
    EXPECT_EQ(SpokenActionCatalog::promptCatalogue({}), "");
    EXPECT_EQ(SpokenActionCatalog::promptCatalogue({VoiceActionType::of<VoiceClipboardAction>()}),
              "- Voice.Clipboard(query, index) \u2014 Copy something earlier again, by its text, its source app, or "
              "its position.");
    EXPECT_EQ(SpokenActionCatalog::promptCatalogue(SpokenActionCatalog::offered(true)),
              "- Voice.Clipboard(query, index) \u2014 Copy something earlier again, by its text, its source app, or "
              "its position.\n"
              "- Voice.AudioOutput(device) \u2014 Move system sound output to a named device.\n"
              "- Voice.Agent(prompt, session) \u2014 Send a spoken instruction to a coding agent.\n"
              "- Voice.Volume(level) \u2014 Set the system volume to a percentage.\n"
              "- Voice.Media(command) \u2014 Play, pause or skip what is playing.\n"
              "- Voice.Shortcut(name) \u2014 Run one of your Shortcuts by name.\n"
              "- Voice.Open(name) \u2014 Open an app or a website by name.");
}

}  // namespace
}  // namespace corvane
