/*
 * Tests the volume action: how VoiceVolumeAction::propose turns a level phrase, a verb and the
 * current volume into a SetVolume effect, its word tables, and which spoken commands
 * VoiceGrammar::candidates offers it for. The Levels table sends each case through target(), which
 * turns a proposal into a whole percent and checks the proposal's subject against that same
 * percent.
 */
#include <gtest/gtest.h>

#include <limits>

#include "Voice/VoiceGrammar.h"
#include "Voice/VoiceVolumeAction.h"
#include "VoiceTestSupport.h"

namespace corvane {
namespace {

// A context with only the volume set; std::nullopt stands for an unknown current volume.
VoiceContext atVolume(std::optional<double> volume) {
    VoiceContext context;
    context.volume = volume;
    return context;
}

// Nullopt when propose declines; otherwise the SetVolume fraction as a percent, rounded half up by
// adding 0.5 before truncating, so 0.545 gives 54.5 + 0.5 = 55.
std::optional<std::int64_t> target(std::string_view verb, std::string_view level, std::optional<double> volume) {
    const auto proposal =
        VoiceVolumeAction::propose({{"level", std::string(level)}, {"_verb", std::string(verb)}}, atVolume(volume));
    if (!proposal) return std::nullopt;
    // std::get throws if the effect holds another alternative, which fails the test instead of
    // reading a wrong value.
    const double fraction = std::get<VoiceEffect::SetVolume>(proposal->effect.value).fraction;
    // The subject must show the same rounded percent with a "%" sign, as in "40%".
    EXPECT_EQ(proposal->subject, std::to_string(static_cast<std::int64_t>(fraction * 100 + 0.5)) + "%");
    return static_cast<std::int64_t>(fraction * 100 + 0.5);
}

TEST(VoiceVolumeActionTest, Levels) {
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    constexpr double infinity = std::numeric_limits<double>::infinity();
    // Each row gives a verb, a level phrase, the current volume and the expected percent, or
    // nullopt when no proposal is expected.
    const struct {
        const char* verb;
        const char* level;
        std::optional<double> volume;
        std::optional<std::int64_t> target;
    } cases[] = {
        {"set", "40%", 0.5, 40},
        {"set", "40 percent", 0.5, 40},
        {"set", "40percent", 0.5, 40},
        {"set", "40pc", 0.5, 40},
        {"set", "half", std::nullopt, 50},
        {"set", "to max please", std::nullopt, 100},
        {"pon", "al tope", std::nullopt, 100},
        {"set", "mute", 0.5, 0},
        {"set", "150", 0.5, std::nullopt},
        {"set", "50db", 0.5, std::nullopt},
        {"set", "50db then 30", 0.5, 30},
        {"set", "0", 0.5, 0},
        {"set", "100", 0.5, 100},
        {"set", "101", 0.5, std::nullopt},
        {"set", "99999999999999999999", 0.5, std::nullopt},
        {"set", "99999999999999999999 then 30", 0.5, 30},
        {"set", "veinte", 0.5, std::nullopt},
        {"set", "４０", 0.5, std::nullopt},
        {"turn", "down by 20", 0.35, 15},
        {"turn", "up by 80", 0.9, 100},
        {"turn", "down by 50", 0.3, 0},
        {"turn", "by 20", 0.5, std::nullopt},
        {"turn", "down by 0", 0.5, std::nullopt},
        {"turn", "down by 0 then 5", 0.5, 45},
        {"turn", "up by", 0.5, std::nullopt},
        {"turn", "up by 20", std::nullopt, std::nullopt},
        {"lower", "it by 25", 0.5, 25},
        {"raise", "down by 10", 0.5, 60},
        {"turn", "up by 99999999999999999999", 0.5, std::nullopt},
        {"turn", "up by 9223372036854775807", 0.5, 100},
        {"turn", "down by 9223372036854775807", 0.5, 0},
        {"raise", "raise", 0.95, 100},
        {"lower", "lower", 0.05, 0},
        {"make", "louder", 0.5, 60},
        {"make", "a bit quieter", 0.5, 40},
        {"put", "mas", 0.5, 60},
        {"set", "louder", std::nullopt, std::nullopt},
        {"set", "whatever", 0.5, std::nullopt},
        {"make", "louder", 0.444, 54},
        {"make", "louder", 0.445, 55},
        {"make", "louder", nan, 10},
        {"make", "quieter", infinity, 0},
        {"make", "louder", -infinity, 10},
        {"make", "louder", 7.0, 100},
        {"make", "quieter", 7.0, 90},
        {"make", "quieter", -3.0, 0},
        {"turn", "up by 10", nan, 10},
    };
    // Each row runs even after a failure, and the trace names the failing verb and phrase.
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.verb) + " / " + c.level);
        EXPECT_EQ(target(c.verb, c.level, c.volume), c.target);
    }
}

TEST(VoiceVolumeActionTest, Proposal) {
    // The level alone, with no verb and an empty context, is enough for a proposal.
    const auto proposal = VoiceVolumeAction::propose({{"level", "40%"}}, VoiceContext{});
    ASSERT_TRUE(proposal.has_value());
    EXPECT_EQ(*proposal, (ActionProposal{"Voice.Volume", "40%", "Set the volume to 40%", std::nullopt,
                                         VoiceEffect{VoiceEffect::SetVolume{0.4}}}));
    // A verb with no level argument gets no proposal, even when the volume is known.
    EXPECT_EQ(VoiceVolumeAction::propose({{"_verb", "raise"}}, atVolume(0.5)), std::nullopt);
    EXPECT_EQ(VoiceVolumeAction::propose({}, atVolume(0.5)), std::nullopt);
}

TEST(VoiceVolumeActionTest, WordTables) {
    // These counts pin the table sizes, so adding or dropping a word fails here first.
    EXPECT_EQ(VoiceVolumeAction::increasing().size(), 9u);
    EXPECT_EQ(VoiceVolumeAction::decreasing().size(), 8u);
    EXPECT_EQ(VoiceVolumeAction::percentage("cero"), 0);
    EXPECT_EQ(VoiceVolumeAction::percentage("mitad"), 50);
    // Written with a capital letter and an accent, and still expected to map to 100.
    EXPECT_EQ(VoiceVolumeAction::percentage("Máximo"), 100);
    EXPECT_EQ(VoiceVolumeAction::percentage("silencio"), 0);
    EXPECT_EQ(VoiceVolumeAction::percentage("muted"), 0);
    EXPECT_EQ(VoiceVolumeAction::percentage("full"), 100);
    EXPECT_EQ(VoiceVolumeAction::percentage("off"), 0);
}

TEST(VoiceVolumeActionTest, Triggers) {
    // Only the volume action is offered, so every candidate must be "Voice.Volume".
    const std::vector<VoiceActionType> offering{VoiceActionType::of<VoiceVolumeAction>()};
    using Candidate = VoiceGrammar::Candidate;
    EXPECT_EQ(VoiceGrammar::candidates("okay push the volume to 50", offering),
              (std::vector<Candidate>{{"Voice.Volume", {{"level", "50"}, {"_verb", "push"}}}}));
    EXPECT_EQ(VoiceGrammar::candidates("raise the volume", offering),
              (std::vector<Candidate>{{"Voice.Volume", {{"level", "raise"}, {"_verb", "raise"}}}}));
    // One phrase may yield several candidates, here with the levels "little" and "raise", in this
    // order.
    EXPECT_EQ(VoiceGrammar::candidates("raise the volume a little", offering),
              (std::vector<Candidate>{{"Voice.Volume", {{"level", "little"}, {"_verb", "raise"}}},
                                      {"Voice.Volume", {{"level", "raise"}, {"_verb", "raise"}}}}));
    // This Spanish phrase is expected to produce no candidate at all.
    EXPECT_EQ(VoiceGrammar::candidates("Bájale al volumen", offering), std::vector<Candidate>{});
}

}  // namespace
}  // namespace corvane
