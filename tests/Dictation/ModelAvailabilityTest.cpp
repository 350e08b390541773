/*
 * Checks the user-facing message and the two derived flags of each ModelAvailability state;
 * message places the given feature name into a fixed sentence per state, and Ready gives no
 * message at all.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "Dictation/ModelAvailability.h"

namespace corvane {
namespace {

using MA = ModelAvailability;

// Edge rows: an empty feature or an empty Unknown reason leaves the surrounding text as it is, and
// a feature that opens a sentence has its first letter capitalised, accented letters included.
TEST(ModelAvailability, MessagesAroundTheFeatureName) {
    const struct {
        MA state;
        std::string feature;
        std::optional<std::string> message;
    } cases[] = {
        {MA{MA::Ready{}}, "transcript clean-up", std::nullopt},
        {MA{MA::NeedsAppleIntelligence{}}, "transcript clean-up",
         "Turn on Apple Intelligence in System Settings to enable transcript clean-up."},
        {MA{MA::DeviceNotEligible{}}, "the assistant",
         "This Mac can't run Apple's on-device model, so the assistant is unavailable."},
        {MA{MA::ModelNotReady{}}, "transcript clean-up",
         "Apple's on-device model is still downloading. Transcript clean-up will start working once it finishes."},
        {MA{MA::Unknown{"Rate limited."}}, "the assistant", "The assistant is unavailable \xE2\x80\x94 Rate limited."},
        {MA{MA::Unknown{""}}, "", " is unavailable \xE2\x80\x94 "},
        {MA{MA::ModelNotReady{}}, "",
         "Apple's on-device model is still downloading.  will start working once it finishes."},
        {MA{MA::ModelNotReady{}}, "\u00E9criture",
         "Apple's on-device model is still downloading. \u00C9criture will start "
         "working once it finishes."},
        {MA{MA::NeedsAppleIntelligence{}}, "dictation",
         "Turn on Apple Intelligence in System Settings to enable dictation."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.feature);
        EXPECT_EQ(c.state.message(c.feature), c.message);
    }
}

// hasNoModel holds only for NeedsAppleIntelligence and DeviceNotEligible; a model still
// downloading and an Unknown state count as neither ready nor missing.
TEST(ModelAvailability, DerivedFlags) {
    const struct {
        MA state;
        bool ready, noModel;
    } cases[] = {
        {MA{MA::Unknown{"x"}}, false, false},
        {MA{MA::Ready{}}, true, false},
        {MA{MA::NeedsAppleIntelligence{}}, false, true},
        {MA{MA::DeviceNotEligible{}}, false, true},
        {MA{MA::ModelNotReady{}}, false, false},
    };
    for (const auto& c : cases) {
        // The trace names each case by its variant index, since the states have no printable name
        // here.
        SCOPED_TRACE(c.state.value.index());
        EXPECT_EQ(c.state.isReady(), c.ready);
        EXPECT_EQ(c.state.hasNoModel(), c.noModel);
    }
}

}  // namespace
}  // namespace corvane
