#include "Voice/VoiceEffect.h"

namespace corvane {

std::string_view toString(VoiceMediaCommand command) {
    switch (command) {
        case VoiceMediaCommand::play: return "play";
        case VoiceMediaCommand::pause: return "pause";
        case VoiceMediaCommand::next: return "next";
        case VoiceMediaCommand::previous: return "previous";
    }
    return "play";
}

template <>
std::optional<VoiceMediaCommand> fromString<VoiceMediaCommand>(std::string_view rawValue) {
    for (VoiceMediaCommand command :
         {VoiceMediaCommand::play, VoiceMediaCommand::pause, VoiceMediaCommand::next, VoiceMediaCommand::previous}) {
        if (toString(command) == rawValue) return command;
    }
    return std::nullopt;
}

}  // namespace corvane
