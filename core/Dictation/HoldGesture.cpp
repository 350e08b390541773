#include "Dictation/HoldGesture.h"

#include "Foundation/Overloaded.h"

namespace corvane {

double HoldGesture::heldFor(Date at) const {
    if (!startedAt) return 0;
    const double held = at.secondsSince(*startedAt);
    return held > 0 ? held : 0;
}

std::optional<HoldGesture::Effect> HoldGesture::apply(const Event& event) {
    // Every comparison is written so that a held time that is not a number counts as too short
    // and never reaches the limit.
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
