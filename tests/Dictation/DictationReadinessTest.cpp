/*
 * Tests DictationReadiness::evaluate, which finds at most one blocker that stops recording, and
 * the message each blocker shows. Each row is evaluated under all four combinations of typing
 * trust and hold-key watching. This shows those two inputs are copied into canType and
 * canWatchHoldKey and leave the blocker unchanged in every row.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "Dictation/DictationReadiness.h"

namespace corvane {
namespace {

using Blocker = DictationReadiness::Blocker;
using Mic = MicrophoneAuthorization;

TEST(DictationReadiness, BlockerOrder) {
    // Each row fixes the earlier checks and leaves later ones failing, so the first failing check
    // wins. The order is: turned off, not bundled, microphone state, then speech model. Denied and
    // undetermined are separate microphone states that both rank above a missing model.
    const struct {
        const char* name;
        bool enabled, bundled;
        Mic microphone;
        bool speechModel;
        std::optional<Blocker> blocker;
    } cases[] = {
        {"off and not packaged", false, false, Mic::denied, false, Blocker{Blocker::Disabled{}}},
        {"not packaged, microphone denied", true, false, Mic::denied, false, Blocker{Blocker::NotBundled{}}},
        {"denied, no speech model", true, true, Mic::denied, false, Blocker{Blocker::MicrophoneDenied{}}},
        {"undetermined, no speech model", true, true, Mic::undetermined, false,
         Blocker{Blocker::MicrophoneUndetermined{}}},
        {"no speech model", true, true, Mic::granted, false, Blocker{Blocker::NoSpeechModel{"es-MX"}}},
        {"ready", true, true, Mic::granted, true, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (const bool trusted : {false, true}) {
            for (const bool watching : {false, true}) {
                const DictationReadiness readiness = DictationReadiness::evaluate({
                    .isEnabled = c.enabled,
                    .isBundled = c.bundled,
                    .microphone = c.microphone,
                    .hasSpeechModel = c.speechModel,
                    .locale = "es-MX",
                    .isTrustedToType = trusted,
                    .isWatchingHoldKey = watching,
                });
                EXPECT_EQ(readiness.blocker, c.blocker);
                // canRecord is true exactly when no blocker was found.
                EXPECT_EQ(readiness.canRecord(), !c.blocker.has_value());
                EXPECT_EQ(readiness.canType, trusted);
                EXPECT_EQ(readiness.canWatchHoldKey, watching);
            }
        }
    }
}

// Messages are compared as exact bytes, with non-ASCII characters written as escaped UTF-8, so any
// change to the wording must be copied here byte for byte.
TEST(DictationReadiness, MessagesByteForByte) {
    EXPECT_EQ(Blocker{Blocker::Disabled{}}.message(), "Dictation is turned off.");
    EXPECT_EQ(Blocker{Blocker::MicrophoneUndetermined{}}.message(), "Dictation needs access to your microphone.");
    EXPECT_EQ(Blocker{Blocker::MicrophoneDenied{}}.message(),
              "Microphone access was denied \xE2\x80\x94 turn it on in System Settings \xE2\x80\xBA "
              "Privacy & Security \xE2\x80\xBA Microphone.");
    EXPECT_EQ(Blocker{Blocker::NotBundled{}}.message(),
              "Dictation needs the packaged app \xE2\x80\x94 build one with `zsh scripts/package-app.sh`.");
    EXPECT_EQ(Blocker{Blocker::NoSpeechModel{"en_GB"}}.message(), "No on-device speech model is available for en_GB.");
    // The identifier goes in unchanged, whatever it holds.
    EXPECT_EQ(Blocker{Blocker::NoSpeechModel{""}}.message(), "No on-device speech model is available for .");
    EXPECT_EQ(Blocker{Blocker::NoSpeechModel{"zh-Hant "}}.message(),
              "No on-device speech model is available for zh-Hant .");
}

}  // namespace
}  // namespace corvane
