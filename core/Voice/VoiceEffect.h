// What the companion performs for an allowed voice proposal: copy a clipboard item again, select
// a sound output, send a prompt to an agent session (or start one), set the volume, send a media
// command, open an application or address, or run a Shortcut.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "Foundation/RawValue.h"
#include "Foundation/Uuid.h"

namespace corvane {

enum class VoiceMediaCommand { play, pause, next, previous };

std::string_view toString(VoiceMediaCommand command);
template <>
std::optional<VoiceMediaCommand> fromString<VoiceMediaCommand>(std::string_view rawValue);

// An application by its path, or an address.
struct VoiceOpenTarget {
    struct App {
        std::string path;
        bool operator==(const App&) const = default;
    };
    struct Url {
        std::string address;
        bool operator==(const Url&) const = default;
    };
    std::variant<App, Url> value;

    bool operator==(const VoiceOpenTarget&) const = default;
};

struct VoiceEffect {
    struct CopyClipboardItem {
        Uuid id;
        bool operator==(const CopyClipboardItem&) const = default;
    };
    struct SelectAudioOutput {
        std::string uid;
        bool operator==(const SelectAudioOutput&) const = default;
    };
    // An absent session id means: start a new agent session with the text.
    struct SendPrompt {
        std::optional<std::string> sessionID;
        std::string text;
        bool operator==(const SendPrompt&) const = default;
    };
    struct SetVolume {
        double fraction = 0;  // from 0 to 1
        bool operator==(const SetVolume&) const = default;
    };
    struct Media {
        VoiceMediaCommand command = VoiceMediaCommand::play;
        bool operator==(const Media&) const = default;
    };
    struct Open {
        VoiceOpenTarget target;
        bool operator==(const Open&) const = default;
    };
    struct RunShortcut {
        std::string name;
        bool operator==(const RunShortcut&) const = default;
    };
    std::variant<CopyClipboardItem, SelectAudioOutput, SendPrompt, SetVolume, Media, Open, RunShortcut> value;

    bool operator==(const VoiceEffect&) const = default;
};

}  // namespace corvane
