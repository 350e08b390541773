/*
 * Tests VoiceGrammar. It folds a transcript into words, finds a trigger's verb, object and
 * preposition words, and captures the words the trigger's Placement points at, trimmed of noise at
 * either end. TestAction builds a VoiceActionType from its own description and trigger list, with
 * a propose function that never proposes, so only the grammar's reading is under test. Candidates
 * come out in offered-action order and then in trigger order, and match returns the first one.
 * Each candidate holds the captured argument plus the spoken verb under _verb. Questions, fillers
 * and bare noise yield no candidates.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "Voice/VoiceGrammar.h"
#include "Voice/VoiceMatch.h"
#include "VoiceTestSupport.h"

namespace corvane {
namespace {

using Placement = VoiceTrigger::Placement;
using Candidate = VoiceGrammar::Candidate;

// Returns std::nullopt for any input; candidates are produced without ever calling it.
std::optional<ActionProposal> proposeNothing(const VoiceArguments&, const VoiceContext&) { return std::nullopt; }

// Test-only actions: a description and a trigger list of their own.
struct TestAction {
    VoiceAction description;
    std::vector<VoiceTrigger> triggers;

    // Returns pointers into this object, so the TestAction must outlive every use of the type.
    // audioAction and volumeAction keep theirs in statics, and the local copies in the ordering
    // test live until that test ends.
    VoiceActionType type() const { return {&description, &triggers, &proposeNothing}; }
};

// A function-local static, so the pointers handed out by type() stay valid for the whole run. Its
// single trigger lists verbs, objects and prepositions in English and Spanish, and captures the
// device after a preposition that follows the object.
const TestAction& audioAction() {
    static const TestAction action{{"Test.Audio", "Moves sound.", {"device"}, std::nullopt, "Only this"},
                                   {{{"switch", "put", "pon"},
                                     {"audio", "sound", "sonido"},
                                     {"over", "to", "on", "en"},
                                     Placement::afterPreposition,
                                     "device"}}};
    return action;
}

// Two triggers fill the same level argument. push, set and turn capture what follows 'volume';
// raise and lower capture the verb word itself.
const TestAction& volumeAction() {
    static const TestAction action{{"Test.Volume", "Sets the volume.", {"level"}, std::nullopt, "Only this"},
                                   {{{"push", "set", "turn"}, {"volume"}, {}, Placement::afterObject, "level"},
                                    {{"raise", "lower"}, {"volume"}, {}, Placement::theVerb, "level"}}};
    return action;
}

// Applies fold and then the word split, as the grammar does to a transcript, so that capture() can
// be tested on its own.
std::vector<std::string> words(std::string_view text) { return VoiceMatch::words(VoiceMatch::fold(text)); }

// 'Um, can you' is passed over, and the verb 'switch' and the object 'audio' are found. After the
// preposition 'over', the words 'to the kitchen tv please' are trimmed of leading and trailing
// noise down to 'kitchen tv'.
TEST(VoiceGrammarTest, WorkedExample) {
    const std::vector<Candidate> found = VoiceGrammar::candidates(
        "Um, can you switch the audio over to the kitchen TV, please?", {audioAction().type()});
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0], (Candidate{"Test.Audio", {{"device", "kitchen tv"}, {"_verb", "switch"}}}));
}

// One row per Placement and its edge cases. afterVerb takes the words after the verb.
// afterVerbPreposition needs the preposition right after the verb, with only 'back' and 'again'
// allowed between. betweenVerbAndObject needs kept words between the two. theVerb captures the
// verb when the object comes after it. afterObject and afterPreposition read after the object, and
// a preposition before the object does not count. Only the first spoken verb anchors, whichever
// listed verb it is. A capture that trims to nothing is std::nullopt.
TEST(VoiceGrammarTest, CaptureByPlacement) {
    const struct {
        const char* name;
        VoiceTrigger trigger;
        std::string transcript;
        std::optional<std::string> captured;
    } cases[] = {
        {"after the verb",
         {{"open"}, {}, {}, Placement::afterVerb, "name"},
         "open the Spotify app please",
         "spotify app"},
        {"after the verb, nothing after it",
         {{"open"}, {}, {}, Placement::afterVerb, "name"},
         "please open",
         std::nullopt},
        {"after the verb, only noise",
         {{"open"}, {}, {}, Placement::afterVerb, "name"},
         "open the thanks",
         std::nullopt},
        {"no verb", {{"open"}, {}, {}, Placement::afterVerb, "name"}, "launch spotify", std::nullopt},
        {"after a preposition next to the verb",
         {{"go"}, {}, {"to"}, Placement::afterVerbPreposition, "name"},
         "go to youtube",
         "youtube"},
        {"back and again may come between",
         {{"go"}, {}, {"to"}, Placement::afterVerbPreposition, "name"},
         "go back again to the inbox",
         "inbox"},
        {"adverbs run out",
         {{"go"}, {}, {"to"}, Placement::afterVerbPreposition, "name"},
         "go back again",
         std::nullopt},
        {"preposition is the last word",
         {{"go"}, {}, {"to"}, Placement::afterVerbPreposition, "name"},
         "go to",
         std::nullopt},
        {"no preposition after the verb",
         {{"go"}, {}, {"to"}, Placement::afterVerbPreposition, "name"},
         "go quickly to youtube",
         std::nullopt},
        {"between verb and object",
         {{"run"}, {"shortcut"}, {}, Placement::betweenVerbAndObject, "name"},
         "run my morning focus shortcut",
         "morning focus"},
        {"object right after the verb",
         {{"run"}, {"shortcut"}, {}, Placement::betweenVerbAndObject, "name"},
         "run shortcut morning",
         std::nullopt},
        {"no object",
         {{"run"}, {"shortcut"}, {}, Placement::betweenVerbAndObject, "name"},
         "run morning focus",
         std::nullopt},
        {"the verb itself",
         {{"raise", "pause"}, {"volume"}, {}, Placement::theVerb, "level"},
         "Raise the volume",
         "raise"},
        {"the verb needs an object after it",
         {{"pause"}, {"music"}, {}, Placement::theVerb, "command"},
         "music pause",
         std::nullopt},
        {"the verb, object far after it",
         {{"pause"}, {"music"}, {}, Placement::theVerb, "command"},
         "pause all of the music",
         "pause"},
        {"after the object", {{"set"}, {"volume"}, {}, Placement::afterObject, "level"}, "set the volume to 40%", "40"},
        {"nothing after the object",
         {{"set"}, {"volume"}, {}, Placement::afterObject, "level"},
         "set the volume",
         std::nullopt},
        {"after the preposition",
         {{"copy"}, {"thing"}, {"from"}, Placement::afterPreposition, "query"},
         "copy the last thing I copied from Figma",
         "figma"},
        {"preposition is the last word",
         {{"copy"}, {"thing"}, {"from"}, Placement::afterPreposition, "query"},
         "copy the thing from",
         std::nullopt},
        {"nothing after the object",
         {{"copy"}, {"thing"}, {"from"}, Placement::afterPreposition, "query"},
         "copy the thing",
         std::nullopt},
        {"no preposition after the object",
         {{"copy"}, {"thing"}, {"from"}, Placement::afterPreposition, "query"},
         "copy the thing again",
         std::nullopt},
        {"a preposition before the object does not count",
         {{"put"}, {"sound"}, {"on"}, Placement::afterPreposition, "device"},
         "put on the sound",
         std::nullopt},
        {"only noise after the preposition",
         {{"put"}, {"sound"}, {"on"}, Placement::afterPreposition, "device"},
         "put the sound on the",
         std::nullopt},
        {"the verb is the last word", {{"open"}, {}, {}, Placement::afterVerb, "name"}, "spotify open", std::nullopt},
        {"only the first verb anchors",
         {{"go"}, {}, {"to"}, Placement::afterVerbPreposition, "name"},
         "go home and go to youtube",
         std::nullopt},
        {"the object may stand far after the verb",
         {{"copy"}, {"thing"}, {"from"}, Placement::afterPreposition, "query"},
         "copy it and copy the thing from slack",
         "slack"},
        {"first of several verbs anchors",
         {{"open", "launch"}, {}, {}, Placement::afterVerb, "name"},
         "launch it and open spotify",
         "it and open spotify"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // capture takes the trigger and the already folded, split words, so these rows skip the
        // question and filler checks made by candidates().
        EXPECT_EQ(VoiceGrammar::capture(c.trigger, words(c.transcript)), c.captured);
    }
}

// Leading and trailing noise are separate sets: 'the' is dropped only at the start and 'now' only
// at the end. That is why 'now the end the now' loses only its last word. Input that is all noise,
// or empty, gives std::nullopt.
TEST(VoiceGrammarTest, TrimmedDropsNoiseAtEachEnd) {
    using Words = std::vector<std::string>;
    EXPECT_EQ(VoiceGrammar::trimmed(Words{"to", "the", "kitchen", "tv", "please"}), "kitchen tv");
    EXPECT_EQ(VoiceGrammar::trimmed(Words{"the", "thanks"}), std::nullopt);
    EXPECT_EQ(VoiceGrammar::trimmed(Words{}), std::nullopt);
    EXPECT_EQ(VoiceGrammar::trimmed(Words{"now", "the", "end", "the", "now"}), "now the end the");
    EXPECT_EQ(VoiceGrammar::trimmed(Words{"la", "cocina", "por", "favor"}), "cocina");
}

// No candidate comes from a transcript that is empty, only punctuation or only fillers, or that
// reads as a question, even when a command follows. Fillers such as 'okay' or 'can you' before a
// command are allowed. 'Póngo' folds to 'pongo', which is not the verb 'pon'.
TEST(VoiceGrammarTest, QuestionsAndFillersGiveNoCandidates) {
    const std::vector<VoiceActionType> offering{audioAction().type(), volumeAction().type()};
    const struct {
        const char* transcript;
        bool command;
    } cases[] = {
        {"", false},
        {"?!… —", false},
        {"please", false},
        {"um uh so okay well", false},
        {"um so what's the volume", false},
        {"um so what's up, push the volume to 50", false},
        {"is it possible to push the volume to 50", false},
        {"es posible pon el audio en la cocina", false},
        {"esta pon el audio en la cocina", false},
        {"how do I switch the audio to the tv", false},
        {"okay push the volume to 50", true},
        {"can you switch the audio over to the tv", true},
        {"Póngo", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.transcript);
        EXPECT_EQ(!VoiceGrammar::candidates(c.transcript, offering).empty(), c.command);
    }
}

// Invalid bytes split words as a space would, so the verb and the device are still read. A
// transcript made only of invalid bytes has no words and so no candidates.
TEST(VoiceGrammarTest, InvalidUtf8ReadsAsASeparator) {
    const auto found =
        VoiceGrammar::match("switch\xFF the audio over to the kitchen\xC3 tv\xE2\x82", {audioAction().type()});
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(*found, (Candidate{"Test.Audio", {{"device", "kitchen tv"}, {"_verb", "switch"}}}));
    EXPECT_EQ(VoiceGrammar::candidates("\xFF\xFE\xC0\x80", {audioAction().type()}), std::vector<Candidate>{});
}

// Capitals and accents fold away before matching, so 'PÓN' meets the verb 'pon', 'SONIDO' meets
// 'sonido', and 'por favor' is trimmed as trailing noise.
TEST(VoiceGrammarTest, AccentsAndCapitalsFoldAway) {
    const auto found = VoiceGrammar::match("PÓN el SONIDO en la Cocina, por favor", {audioAction().type()});
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(*found, (Candidate{"Test.Audio", {{"device", "cocina"}, {"_verb", "pon"}}}));
}

TEST(VoiceGrammarTest, CandidatesInOfferedOrderThenTriggerOrder) {
    // "put the volume on ..." is read by both actions; the earlier offered comes first.
    TestAction both = volumeAction();
    // Prepends a put/volume trigger that captures after the object, so the transcript also reads
    // as a volume command.
    both.triggers.insert(both.triggers.begin(), {{"put"}, {"volume"}, {}, Placement::afterObject, "level"});
    TestAction audio = audioAction();
    // Adds 'volume' as an object of the audio trigger, so the same transcript reads as an audio
    // command too.
    audio.triggers[0].objects.push_back("volume");
    const std::string transcript = "put the volume on the speakers";

    std::vector<Candidate> found = VoiceGrammar::candidates(transcript, {audio.type(), both.type()});
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(found[0], (Candidate{"Test.Audio", {{"device", "speakers"}, {"_verb", "put"}}}));
    // 'on' is not leading noise, so the afterObject capture keeps 'on the speakers' whole.
    EXPECT_EQ(found[1], (Candidate{"Test.Volume", {{"level", "on the speakers"}, {"_verb", "put"}}}));
    // match returns the same candidate as the first element of candidates().
    EXPECT_EQ(VoiceGrammar::match(transcript, {audio.type(), both.type()}), found[0]);

    // With the offering reversed, the volume action's candidate comes first.
    found = VoiceGrammar::candidates(transcript, {both.type(), audio.type()});
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(found[0].name, "Test.Volume");

    // One action, two capturing triggers: one candidate each, in trigger order.
    found = VoiceGrammar::candidates("raise the volume to max", {volumeAction().type()});
    ASSERT_EQ(found.size(), 1u);
    // Only the theVerb trigger applies, capturing 'raise'. The afterObject trigger has no verb
    // here.
    EXPECT_EQ(found[0], (Candidate{"Test.Volume", {{"level", "raise"}, {"_verb", "raise"}}}));
    found = VoiceGrammar::candidates("turn the volume up", {volumeAction().type()});
    ASSERT_EQ(found.size(), 1u);
    // Only the afterObject trigger applies, so 'up' is captured as the level.
    EXPECT_EQ(found[0], (Candidate{"Test.Volume", {{"level", "up"}, {"_verb", "turn"}}}));

    // An empty offering yields nothing. A transcript without any trigger verb gives std::nullopt
    // from match.
    EXPECT_EQ(VoiceGrammar::candidates(transcript, {}), std::vector<Candidate>{});
    EXPECT_EQ(VoiceGrammar::match("nothing here", {audio.type()}), std::nullopt);
}

// Pins the size of each word set, so any change to a set shows up here. It also checks that every
// entry is already in folded form, since an unfolded entry could never equal a folded word.
TEST(VoiceGrammarTest, WordSets) {
    EXPECT_EQ(VoiceGrammar::foldedQuestionWords().size(), 33u);
    EXPECT_EQ(VoiceGrammar::fillers().size(), 21u);
    EXPECT_EQ(VoiceGrammar::verbAdverbs().size(), 2u);
    EXPECT_EQ(VoiceGrammar::leadingNoise().size(), 23u);
    EXPECT_EQ(VoiceGrammar::trailingNoise().size(), 16u);
    for (const auto* set :
         {&VoiceGrammar::foldedQuestionWords(), &VoiceGrammar::fillers(), &VoiceGrammar::verbAdverbs(),
          &VoiceGrammar::leadingNoise(), &VoiceGrammar::trailingNoise()}) {
        for (std::string_view word : *set) EXPECT_EQ(VoiceMatch::fold(word), word);
    }
    // The key under which every candidate records the spoken verb.
    EXPECT_EQ(VoiceGrammar::matchedVerbKey, "_verb");
}

}  // namespace
}  // namespace corvane
