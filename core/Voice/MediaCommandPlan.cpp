/*
 * Decides, from the player's known state, whether a spoken play, pause, next or previous needs
 * sending at all.
 */
#include "Voice/MediaCommandPlan.h"

namespace corvane::MediaCommandPlan {

Action decide(VoiceMediaCommand command, std::optional<bool> isPlaying, bool /*dictationPaused*/) {
    if (!isPlaying) return Action::noPlayer;
    switch (command) {
        case VoiceMediaCommand::next:
        case VoiceMediaCommand::previous: return Action::toggle;
        case VoiceMediaCommand::play: return *isPlaying ? Action::alreadyThere : Action::toggle;
        case VoiceMediaCommand::pause: return *isPlaying ? Action::toggle : Action::alreadyThere;
    }
    // Reached only for a command value outside the four cases; such a value is sent as a toggle.
    return Action::toggle;
}

}  // namespace corvane::MediaCommandPlan
