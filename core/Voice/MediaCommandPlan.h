// Whether a spoken transport command needs sending at all, given whether something is playing.
#pragma once

#include <optional>

#include "Voice/VoiceEffect.h"

namespace corvane::MediaCommandPlan {

enum class Action {
    toggle,        // send the command to the player
    alreadyThere,  // the player is already in the asked state; send nothing
    noPlayer,      // nothing is known to be playing or paused; send nothing
};

// `isPlaying` is absent when no player is known. Whether dictation has paused playback does not
// change the result; callers pass it so that the rule is where to decide it, should it ever.
Action decide(VoiceMediaCommand command, std::optional<bool> isPlaying, bool dictationPaused);

}  // namespace corvane::MediaCommandPlan
