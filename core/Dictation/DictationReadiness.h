// Whether push-to-talk dictation can record, with the first reason it cannot and the sentence
// shown for it. The companion samples every fact; this only decides and words.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace corvane {

enum class MicrophoneAuthorization { undetermined, denied, granted };

namespace DictationBlockerCase {
struct NoSpeechModel {
    std::string locale{};  // the locale identifier as the caller passed it
    bool operator==(const NoSpeechModel&) const = default;
};
struct Disabled {
    bool operator==(const Disabled&) const = default;
};
struct MicrophoneUndetermined {
    bool operator==(const MicrophoneUndetermined&) const = default;
};
struct MicrophoneDenied {
    bool operator==(const MicrophoneDenied&) const = default;
};
struct NotBundled {
    bool operator==(const NotBundled&) const = default;
};
}  // namespace DictationBlockerCase

struct DictationReadiness {
    // The first reason dictation cannot record.
    struct Blocker {
        using NoSpeechModel = DictationBlockerCase::NoSpeechModel;
        using Disabled = DictationBlockerCase::Disabled;
        using MicrophoneUndetermined = DictationBlockerCase::MicrophoneUndetermined;
        using MicrophoneDenied = DictationBlockerCase::MicrophoneDenied;
        using NotBundled = DictationBlockerCase::NotBundled;
        using Value = std::variant<NoSpeechModel, Disabled, MicrophoneUndetermined, MicrophoneDenied, NotBundled>;

        Value value = Disabled{};

        bool operator==(const Blocker&) const = default;

        // The sentence shown to the user.
        std::string message() const;
    };

    std::optional<Blocker> blocker{};  // absent when dictation can record
    bool canType = false;              // the application may type into other applications
    bool canWatchHoldKey = false;      // the hold key is being watched

    bool operator==(const DictationReadiness&) const = default;

    bool canRecord() const { return !blocker.has_value(); }

    // What the companion sampled.
    struct Facts {
        bool isEnabled = false;  // the feature is switched on
        bool isBundled = false;  // the application runs packaged
        MicrophoneAuthorization microphone = MicrophoneAuthorization::undetermined;
        bool hasSpeechModel = false;  // an on-device speech model serves `locale`
        std::string_view locale{};    // the locale identifier, as the system gives it
        bool isTrustedToType = false;
        bool isWatchingHoldKey = false;

        bool operator==(const Facts&) const = default;
    };

    // The blocker is the first of: turned off, not packaged, microphone denied, microphone
    // undetermined, no speech model for the locale. The last two facts are copied unchanged.
    static DictationReadiness evaluate(const Facts& facts);
};

}  // namespace corvane
