#include "Dictation/HoldGesture.h"

#include <cmath>
#include <limits>

#include "Foundation/Numeric.h"
#include "Foundation/Overloaded.h"

namespace corvane {

namespace {

// A start that is not a number, or infinitely late, gives no held time that could ever reach a
// limit: every difference from it is not a number or negative infinity.
bool isUnmeasurable(Date start) { return !(start.millisecondsSince1970 < std::numeric_limits<double>::infinity()); }

}  // namespace

double HoldGesture::heldFor(Date at) const {
    if (!startedAt) return 0;
    return Numeric::nonNegative(at.secondsSince(*startedAt));
}

std::optional<HoldGesture::Effect> HoldGesture::apply(const Event& event) {
    // Every comparison is written so that a held time that is not a number counts as too short.
    const auto end = [this](Effect effect) -> std::optional<Effect> {
        startedAt.reset();
        return effect;
    };
    return std::visit(Overloaded{
                          [&](const KeyDown& down) -> std::optional<Effect> {
                              if (startedAt) return std::nullopt;  // the first press's time stays
                              startedAt = down.at;
                              return StartCapture{};
                          },
                          [&](const KeyUp& up) -> std::optional<Effect> {
                              if (!startedAt) return std::nullopt;
                              const double held = up.at.secondsSince(*startedAt);
                              return end(held >= floor ? Effect{Finish::released} : Effect{Discard::tooShort});
                          },
                          [&](const Tick& tick) -> std::optional<Effect> {
                              if (!startedAt) return std::nullopt;
                              // A hold that began at no measurable time is counted from the first
                              // tick that has one, so it too ends at the longest hold.
                              if (isUnmeasurable(*startedAt) && std::isfinite(tick.at.millisecondsSince1970))
                                  startedAt = tick.at;
                              const double held = tick.at.secondsSince(*startedAt);
                              if (held >= maximumHold) return end(Finish::reachedLimit);
                              if (tick.isPhysicallyDown) return std::nullopt;
                              return end(held >= floor ? Effect{Finish::releaseLost} : Effect{Discard::tooShort});
                          },
                          [&](const Cancel&) -> std::optional<Effect> {
                              if (!startedAt) return std::nullopt;
                              return end(Discard::cancelled);
                          },
                      },
                      event);
}

}  // namespace corvane
