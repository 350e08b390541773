// The per-application mixer: which applications it shows and in what order, which processes
// belong to which application, which system processes never appear, when an application needs
// a tap and with what multiplier, and whether a running tap is kept, rebuilt or abandoned.
// Gains are 32-bit fractions from 0 to 1.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Audio/AudibleApp.h"
#include "Foundation/RawValue.h"

namespace corvane {

enum class TapAction { keep, rebuild, abandon };

namespace AppMix {

// The gain that leaves an application unchanged.
inline constexpr float unity = 1.0f;
// The highest gain: applications are never amplified.
inline constexpr float maxGain = 1.0f;
// A gain within this of `unity` counts as unity.
inline constexpr float gainTolerance = 0.001f;
// The number of sources from which the console form is used; absent means never.
inline constexpr std::optional<int> formThreshold = std::nullopt;

// One mixer entry: an application, idle when it is remembered but not producing sound now.
struct MixSlot {
    AudibleApp app{};
    bool isIdle = false;

    bool operator==(const MixSlot&) const = default;

    const std::string& id() const { return app.bundleID; }
};

// The two ways the mixer is drawn.
enum class Form { rows, console };

struct Rows {
    std::vector<AudibleApp> shown{};
    std::size_t hidden = 0;

    bool operator==(const Rows&) const = default;
};

struct Slots {
    std::vector<MixSlot> shown{};
    std::size_t hidden = 0;

    bool operator==(const Slots&) const = default;
};

// The gain limited to 0 through `maxGain`; `unity` for a gain that is not a finite number.
float clamp(float gain);
// True when muted, or when the clamped gain is more than `gainTolerance` from unity; a gain that
// is not a finite number needs no tap.
bool needsTap(float gain, bool isMuted);
// 0 when muted, else the clamped gain.
float multiplier(float gain, bool isMuted);

// The playing application first, then by name compared ignoring case under the locale
// (`localeIdentifier`, empty for the process's), then by bundle identifier; the given order
// among equals. A limit above 0 and below the count shows that many and hides the rest.
Rows rows(const std::vector<AudibleApp>& apps, const std::optional<std::string>& playing, int limit,
          std::string_view localeIdentifier = {});

// The live applications and the idle ones that are not live, ordered and cut as `rows`, each
// marked idle or not.
Slots slots(const std::vector<AudibleApp>& live, const std::vector<AudibleApp>& idle,
            const std::optional<std::string>& playing, int limit, std::string_view localeIdentifier = {});

// What the application saw of a running tap since its last check.
struct TapFacts {
    bool outputChanged = false;
    bool processesChanged = false;
    bool callbacksAdvancing = false;
    bool hasSomewhereToWrite = false;

    bool operator==(const TapFacts&) const = default;
};

// `rebuild` after any output or process change; otherwise `keep` while callbacks advance and
// have somewhere to write, else `abandon`.
TapAction supervise(const TapFacts& facts);

// The application a helper process belongs to: the helper's identifier itself when present,
// else the longest present identifier that the helper's extends after a full stop.
std::optional<std::string> owningBundleID(std::string_view helper, const std::vector<std::string>& among);

// Whether a bundle identifier stays out of the mixer.
bool isSystemProcess(std::string_view bundleID);

// `console` from `threshold` sources on, `rows` otherwise (and always without a threshold).
Form form(int sourceCount, std::optional<int> threshold = formThreshold);

std::string_view toString(Form form);

}  // namespace AppMix

template <>
std::optional<AppMix::Form> fromString<AppMix::Form>(std::string_view rawValue);

}  // namespace corvane
