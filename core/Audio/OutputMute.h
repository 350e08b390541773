// The sound output's mute state in words, and the level to go back to when unmuting. Volumes
// are 32-bit fractions of full volume from 0 to 1, as the system reports them; one that is not
// a finite number counts as 0.
#pragma once

#include <optional>
#include <string>

namespace corvane::OutputMute {

// A level below this counts as silent.
inline constexpr float silenceThreshold = 0.01f;

// True when muted, or when the volume is known and below `silenceThreshold`.
bool isSilent(std::optional<float> volume, bool isMuted);

// "muted", "muted, 40 percent" or "40 percent": the volume as a whole percentage, halves away
// from zero, computed in 32-bit floats (so 0.565 speaks as 57). A volume outside 0 to 1 is
// limited to it.
std::string spokenLevel(float volume, bool isMuted);

// The remembered volume when it is audible and the system now reports a silent one; nothing
// otherwise (the caller then leaves the volume as it is).
std::optional<float> levelToRestore(std::optional<float> reported, std::optional<float> remembered);

}  // namespace corvane::OutputMute
