/*
 * Checks that VoiceAudioOutputAction::propose picks an output device from the context by its
 * spoken name, and that VoiceGrammar offers the action for English and Spanish phrasings. A
 * proposal appears only when exactly one device matches; otherwise the result is std::nullopt.
 * outputs() supplies four devices, two of which begin with the same word, so that an ambiguous
 * name can be tested.
 */
#include <gtest/gtest.h>

#include "Voice/VoiceAudioOutputAction.h"
#include "Voice/VoiceGrammar.h"
#include "VoiceTestSupport.h"

namespace corvane {
namespace {

using voicetest::device;

VoiceContext outputs() {
    VoiceContext context;
    context.audioOutputs = {device("u1", "MacBook Pro Speakers"), device("u2", "AirPods Pro"),
                            device("u3", "AirPods Max"), device("u4", "Kitchen TV")};
    return context;
}

// 'the kitchen tv please' still matches 'Kitchen TV' despite the extra words around it. The effect
// carries the device id u4, and the subject is the device's display name.
TEST(VoiceAudioOutputActionTest, OneMatchingDevice) {
    const auto proposal = VoiceAudioOutputAction::propose({{"device", "the kitchen tv please"}}, outputs());
    ASSERT_TRUE(proposal.has_value());
    EXPECT_EQ(*proposal, (ActionProposal{"Voice.AudioOutput", "Kitchen TV", "Send sound to Kitchen TV", std::nullopt,
                                         VoiceEffect{VoiceEffect::SelectAudioOutput{"u4"}}}));
    EXPECT_EQ(VoiceAudioOutputAction::propose({{"device", "AirPods Max"}}, outputs())->subject, "AirPods Max");
}

// Each case leaves either zero or two matches. 'airpods' begins two of the device names. 'kitchen
// two' is not reread as 'kitchen tv'. An empty context declines even for 'tv'.
TEST(VoiceAudioOutputActionTest, NothingWithoutExactlyOneDevice) {
    const struct {
        const char* name;
        VoiceArguments arguments;
    } cases[] = {
        {"two devices match", {{"device", "airpods"}}},
        {"no device matches", {{"device", "garage"}}},
        {"empty device", {{"device", ""}}},
        {"punctuation-only device", {{"device", "—?"}}},
        {"no device argument", {}},
        {"no mishearing variants are tried", {{"device", "kitchen two"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(VoiceAudioOutputAction::propose(c.arguments, outputs()), std::nullopt);
    }
    EXPECT_EQ(VoiceAudioOutputAction::propose({{"device", "tv"}}, VoiceContext{}), std::nullopt);
}

// The captured words become the device argument and the spoken verb goes under _verb. 'switch the
// output' names no device, so it gives no candidate.
TEST(VoiceAudioOutputActionTest, Triggers) {
    const std::vector<VoiceActionType> offering{VoiceActionType::of<VoiceAudioOutputAction>()};
    using Candidate = VoiceGrammar::Candidate;
    EXPECT_EQ(VoiceGrammar::candidates("put the sound on the airpods", offering),
              (std::vector<Candidate>{{"Voice.AudioOutput", {{"device", "airpods"}, {"_verb", "put"}}}}));
    EXPECT_EQ(VoiceGrammar::candidates("Cambia la salida a los altavoces", offering),
              (std::vector<Candidate>{{"Voice.AudioOutput", {{"device", "altavoces"}, {"_verb", "cambia"}}}}));
    EXPECT_EQ(VoiceGrammar::candidates("switch the output", offering), std::vector<Candidate>{});
}

}  // namespace
}  // namespace corvane
