// Whether the hold key's event tap really receives what it asked for, judged from the system's
// list of installed taps, and the fault to show when it does not.
#pragma once

#include <cstdint>
#include <optional>
#include <variant>
#include <vector>

namespace corvane {

// One installed event tap as the system reports it.
struct EventTapFacts {
    bool isEnabled = false;
    std::uint64_t eventsOfInterest = 0;  // one bit per event type

    bool operator==(const EventTapFacts&) const = default;
};

namespace EventTapHealthCase {
// A tap exists for some of the requested events but none is both enabled and complete.
struct Inert {
    bool isEnabled = false;           // the best tap's flag
    std::uint64_t missingEvents = 0;  // the requested events the best tap lacks
    bool operator==(const Inert&) const = default;
};
// An enabled tap covers every requested event.
struct Live {
    bool operator==(const Live&) const = default;
};
// No tap listens for any requested event.
struct Absent {
    bool operator==(const Absent&) const = default;
};
}  // namespace EventTapHealthCase

struct EventTapHealth {
    using Inert = EventTapHealthCase::Inert;
    using Live = EventTapHealthCase::Live;
    using Absent = EventTapHealthCase::Absent;
    using Value = std::variant<Inert, Live, Absent>;

    Value value = Absent{};

    bool operator==(const EventTapHealth&) const = default;

    bool isLive() const { return std::holds_alternative<Live>(value); }
};

enum class HoldKeyFault { notGranted, grantIsNotWorking };

namespace EventTapCheck {

// The health of the taps for the `requested` event mask.
EventTapHealth health(const std::vector<EventTapFacts>& taps, std::uint64_t requested);

// Nothing for a live tap; otherwise whether the listen-event permission is missing or granted
// but not working.
std::optional<HoldKeyFault> fault(const EventTapHealth& health, bool isListenEventGranted);

}  // namespace EventTapCheck

}  // namespace corvane
