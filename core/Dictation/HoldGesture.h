// Push-to-talk: turns the hold key's presses, releases and periodic ticks into decisions to
// start capturing, to finish a recording or to discard it. The caller sends every event with
// its time and acts on the returned effect.
#pragma once

#include <optional>
#include <variant>

#include "Foundation/Date.h"

namespace corvane {

// The cases of HoldGesture::Event, kept at namespace scope so their members can carry default
// initializers; use them as HoldGesture::KeyDown and so on.
namespace HoldGestureCase {
struct KeyDown {
    Date at{};
    bool operator==(const KeyDown&) const = default;
};
struct KeyUp {
    Date at{};
    bool operator==(const KeyUp&) const = default;
};
struct Tick {
    Date at{};
    bool isPhysicallyDown = false;  // whether the hold key is physically down now
    bool operator==(const Tick&) const = default;
};
struct Cancel {
    bool operator==(const Cancel&) const = default;
};
struct StartCapture {
    bool operator==(const StartCapture&) const = default;
};
}  // namespace HoldGestureCase

struct HoldGesture {
    static constexpr double minimumHold = 0.375;  // published for the caller
    static constexpr double blindHold = 1.0;      // published for the caller
    static constexpr double maximumHold = 120.0;  // a tick at or past it ends the hold

    using KeyDown = HoldGestureCase::KeyDown;
    using KeyUp = HoldGestureCase::KeyUp;
    using Tick = HoldGestureCase::Tick;
    using Cancel = HoldGestureCase::Cancel;
    using Event = std::variant<KeyDown, KeyUp, Tick, Cancel>;

    enum class Finish {
        released,      // the key came up
        releaseLost,   // a tick found the key up although no key-up event arrived
        reachedLimit,  // the hold reached `maximumHold`
    };
    enum class Discard {
        tooShort,  // the hold ended before `floor`
        cancelled,
    };
    using StartCapture = HoldGestureCase::StartCapture;
    using Effect = std::variant<Finish, Discard, StartCapture>;

    std::optional<Date> startedAt{};  // when the current hold began; absent while idle
    double floor = minimumHold;       // seconds: the shortest hold that counts as dictation

    bool operator==(const HoldGesture&) const = default;

    bool isRecording() const { return startedAt.has_value(); }
    // Seconds held at `at`: 0 while idle, and 0 when `at` is before the start (or not a number).
    double heldFor(Date at) const;

    // Applies one event; returns what to do, or nothing. A hold whose key went down at a time
    // that is not a number (or infinitely late) is counted from the first tick with a finite
    // time.
    std::optional<Effect> apply(const Event& event);
};

}  // namespace corvane
