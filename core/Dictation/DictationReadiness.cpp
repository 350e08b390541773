#include "Dictation/DictationReadiness.h"

#include "Foundation/Overloaded.h"

namespace corvane {

std::string DictationReadiness::Blocker::message() const {
    return std::visit(
        Overloaded{
            [](const NoSpeechModel& blocker) {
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

DictationReadiness DictationReadiness::evaluate(bool isEnabled, bool isBundled, MicrophoneAuthorization microphone,
                                                bool hasSpeechModel, std::string_view locale, bool isTrustedToType,
                                                bool isWatchingHoldKey) {
    DictationReadiness readiness{std::nullopt, isTrustedToType, isWatchingHoldKey};
    if (!isEnabled) {
        readiness.blocker = Blocker{Blocker::Disabled{}};
    } else if (!isBundled) {
        readiness.blocker = Blocker{Blocker::NotBundled{}};
    } else if (microphone == MicrophoneAuthorization::denied) {
        readiness.blocker = Blocker{Blocker::MicrophoneDenied{}};
    } else if (microphone == MicrophoneAuthorization::undetermined) {
        readiness.blocker = Blocker{Blocker::MicrophoneUndetermined{}};
    } else if (!hasSpeechModel) {
        readiness.blocker = Blocker{Blocker::NoSpeechModel{std::string(locale)}};
    }
    return readiness;
}

}  // namespace corvane
