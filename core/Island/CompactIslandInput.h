// One snapshot of the facts the compact island chooses its two slots from, filled by the
// application from its own models together with the current time.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "Audio/AudioOutputDevice.h"
#include "Foundation/Date.h"

namespace corvane {

struct CompactIslandInput {
    static constexpr double routeAcknowledgement = 2;  // seconds the trailing slot acknowledges a route change
    static constexpr double mediaRetirement = 900;     // seconds after a pause until the media stops showing

    bool agentsEnabled = false;                     // the agent part of the island is switched on
    std::int64_t attentionCount = 0;                // agent sessions that need the user
    std::int64_t sessionCount = 0;                  // agent sessions shown
    bool anyRunning = false;                        // at least one agent session is working
    bool completionTick = false;                    // a session has just finished and its tick is due
    bool hasMedia = false;                          // there is a now-playing item
    bool mediaPlaying = false;                      // the now-playing item is playing
    bool meetingSoon = false;                       // a calendar meeting starts soon
    Date now{};                                     // the current time
    std::optional<Date> outputChangedAt{};          // when the audio output route last changed
    std::optional<float> outputLevel{};             // output level as a fraction (1 is 100 %)
    bool outputMuted = false;                       // the output is muted
    std::optional<std::string> outputDeviceName{};  // name of the new output device
    AudioOutputDevice::Transport outputTransport = AudioOutputDevice::Transport::unknown;
    std::optional<Date> mediaPausedAt{};  // when the now-playing item was paused; absent while it plays
    bool batteryCritical = false;         // the battery is critically low
    std::optional<std::int64_t> batteryMinutesRemaining{};
    std::int64_t shelfCount = 0;  // files on the tray's shelf

    bool operator==(const CompactIslandInput&) const = default;

    // Agents are switched on, or a session needs the user anyway.
    bool showsAgents() const;
    // The output route changed less than `routeAcknowledgement` seconds ago (a
    // change stamped after `now` does not count).
    bool acknowledgingRoute() const;
    // The now-playing item was paused at least `mediaRetirement` seconds ago.
    bool mediaRetired() const;
    // There is a now-playing item that has not retired.
    bool showsMedia() const;
};

}  // namespace corvane
