// What one side of the compact island shows, with its spoken (accessibility) label and, for the
// output-route acknowledgement, the symbol it is drawn with.
#pragma once

#include <concepts>
#include <cstdint>
#include <optional>
#include <string>
#include <type_traits>
#include <variant>

#include "Audio/AudioOutputDevice.h"

namespace corvane {

// The cases of CompactSlot, kept at namespace scope so their members can carry default
// initializers; use them as CompactSlot::AgentLamp and so on.
namespace CompactSlotCase {
struct AgentLamp {           // the agents' lamp
    bool attention = false;  // a session needs the user
    bool working = false;    // a session is running
    bool operator==(const AgentLamp&) const = default;
};
struct SessionCount {  // the number of agent sessions
    std::int64_t count = 0;
    bool operator==(const SessionCount&) const = default;
};
struct OutputRoute {  // a brief acknowledgement that the audio output changed
    std::optional<std::string> name{};
    AudioOutputDevice::Transport transport = AudioOutputDevice::Transport::unknown;
    std::optional<float> level{};  // a fraction, 1 is 100 %
    bool muted = false;
    bool operator==(const OutputRoute&) const = default;
};
struct BatteryCritical {  // the battery warning with the minutes left
    std::optional<std::int64_t> minutes{};
    bool operator==(const BatteryCritical&) const = default;
};
struct ShelfCount {  // the number of files on the shelf
    std::int64_t count = 0;
    bool operator==(const ShelfCount&) const = default;
};
struct Empty {  // nothing
    bool operator==(const Empty&) const = default;
};
struct Idle {  // the resting glyph
    bool operator==(const Idle&) const = default;
};
struct AttentionDot {  // a dot calling for the user
    bool operator==(const AttentionDot&) const = default;
};
struct CompletionTick {  // a session just finished
    bool operator==(const CompletionTick&) const = default;
};
struct Artwork {  // the now-playing artwork
    bool operator==(const Artwork&) const = default;
};
struct Wave {  // the playing-audio wave
    bool operator==(const Wave&) const = default;
};
struct MeetingCountdown {  // the countdown to the next meeting
    bool operator==(const MeetingCountdown&) const = default;
};
struct MeetingIcon {  // a meeting icon
    bool operator==(const MeetingIcon&) const = default;
};
}  // namespace CompactSlotCase

struct CompactSlot {
    using AgentLamp = CompactSlotCase::AgentLamp;
    using SessionCount = CompactSlotCase::SessionCount;
    using OutputRoute = CompactSlotCase::OutputRoute;
    using BatteryCritical = CompactSlotCase::BatteryCritical;
    using ShelfCount = CompactSlotCase::ShelfCount;
    using Empty = CompactSlotCase::Empty;
    using Idle = CompactSlotCase::Idle;
    using AttentionDot = CompactSlotCase::AttentionDot;
    using CompletionTick = CompactSlotCase::CompletionTick;
    using Artwork = CompactSlotCase::Artwork;
    using Wave = CompactSlotCase::Wave;
    using MeetingCountdown = CompactSlotCase::MeetingCountdown;
    using MeetingIcon = CompactSlotCase::MeetingIcon;

    using Value = std::variant<AgentLamp, SessionCount, OutputRoute, BatteryCritical, ShelfCount, Empty, Idle,
                               AttentionDot, CompletionTick, Artwork, Wave, MeetingCountdown, MeetingIcon>;
    Value value{Empty{}};

    CompactSlot() = default;
    // Any case converts to a slot: `CompactSlot slot = CompactSlot::Idle{};`
    template <class Case>
    requires std::constructible_from<Value, Case&&> &&
        (!std::same_as<std::remove_cvref_t<Case>, CompactSlot>)CompactSlot(Case&& c)
        : value(std::forward<Case>(c)) {}

    bool operator==(const CompactSlot&) const = default;

    template <class Case>
    bool is() const {
        return std::holds_alternative<Case>(value);
    }

    // The slot's spoken label; nothing for the empty slot, the resting glyph and the countdown
    // (which speaks for itself).
    std::optional<std::string> accessibilityLabel() const;
    // The symbol of an output-route slot: "speaker.slash.fill" when muted, else the transport's.
    std::optional<std::string> outputRouteSymbol() const;
};

}  // namespace corvane
