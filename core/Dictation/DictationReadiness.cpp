/*
 * Words each blocker as a sentence for the user and picks the first blocker from the sampled
 * facts, checking them in a fixed order.
 */
#include "Dictation/DictationReadiness.h"

#include "Foundation/Overloaded.h"

namespace corvane {

std::string DictationReadiness::Blocker::message() const {
    return std::visit(
        Overloaded{
            [](const NoSpeechModel& blocker) {
                // The locale goes in as passed: "en-US" gives "No on-device speech model is
                // available for en-US."
                return "No on-device speech model is available for " + blocker.locale + ".";
            },
            [](const Disabled&) { return std::string("Dictation is turned off."); },
            [](const MicrophoneUndetermined&) { return std::string("Dictation needs access to your microphone."); },
            [](const MicrophoneDenied&) {
                return std::string(
                    "Microphone access was denied \u2014 turn it on in System Settings \u203A Privacy & Security "
                    "\u203A Microphone.");
            },
            [](const NotBundled&) {
                return std::string(
                    "Dictation needs the packaged app \u2014 build one with `zsh scripts/package-app.sh`.");
            },
        },
        value);
}

DictationReadiness DictationReadiness::evaluate(const Facts& facts) {
    // canType and canWatchHoldKey are copied before any check, so they are reported even when a
    // blocker is set.
    DictationReadiness readiness{std::nullopt, facts.isTrustedToType, facts.isWatchingHoldKey};
    // The else-if chain keeps only the first failing fact: an app that is both disabled and
    // unpackaged reports Disabled alone.
    if (!facts.isEnabled) {
        readiness.blocker = Blocker{Blocker::Disabled{}};
    } else if (!facts.isBundled) {
        readiness.blocker = Blocker{Blocker::NotBundled{}};
    } else if (facts.microphone == MicrophoneAuthorization::denied) {
        readiness.blocker = Blocker{Blocker::MicrophoneDenied{}};
    } else if (facts.microphone == MicrophoneAuthorization::undetermined) {
        readiness.blocker = Blocker{Blocker::MicrophoneUndetermined{}};
    } else if (!facts.hasSpeechModel) {
        // The locale is copied into an owned string because Facts only holds a view of it.
        readiness.blocker = Blocker{Blocker::NoSpeechModel{std::string(facts.locale)}};
    }
    return readiness;
}

}  // namespace corvane
