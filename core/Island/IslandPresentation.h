// Whether the island around the notch is hidden, compact (the two slots beside the notch) or
// expanded (the panels below it), from the reasons the application has for showing it; a compact
// island lingers a few seconds after its last reason has gone. The caller passes the time.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <optional>

#include "Foundation/Date.h"

namespace corvane {

struct IslandPresentation {
    // Ordered: hidden < compact < expanded.
    enum Case { hidden, compact, expanded };

    static constexpr double linger = 4;  // seconds a compact island stays after its last reason

    // The reasons that hold the island expanded, as a set of flags.
    class Holds {
    public:
        static const Holds pinned;      // pinned open by the user
        static const Holds peeked;      // opened by hover-to-peek
        static const Holds hotkey;      // opened by the hotkey
        static const Holds dictating;   // dictation in progress
        static const Holds answering;   // an answer in progress
        static const Holds scrubbing;   // a scrub in progress
        static const Holds onboarding;  // onboarding in progress

        constexpr Holds() = default;
        constexpr explicit Holds(std::int64_t rawValue) : rawValue_(rawValue) {}
        constexpr Holds(std::initializer_list<Holds> members) {
            for (const Holds member : members) rawValue_ |= member.rawValue_;
        }

        constexpr std::int64_t rawValue() const { return rawValue_; }
        constexpr bool isEmpty() const { return rawValue_ == 0; }
        constexpr bool contains(Holds members) const { return (rawValue_ & members.rawValue_) == members.rawValue_; }
        constexpr Holds unionWith(Holds other) const { return Holds(rawValue_ | other.rawValue_); }
        constexpr Holds intersection(Holds other) const { return Holds(rawValue_ & other.rawValue_); }
        constexpr void insert(Holds members) { rawValue_ |= members.rawValue_; }
        constexpr void remove(Holds members) { rawValue_ &= ~members.rawValue_; }

        bool operator==(const Holds&) const = default;

    private:
        std::int64_t rawValue_ = 0;
    };

    // When the island last had a reason to show; the linger counts from `date`.
    struct LastShown {
        std::optional<Date> date{};
        bool hadReason = false;  // a hold or a waiting owner was present at the last record

        bool operator==(const LastShown&) const = default;

        // Records the reasons present now: `date` follows the clock while a reason lasts and is
        // stamped once more by the first record after the last reason ends.
        void record(Holds holds, bool awaitingOwner, Date now);
    };

    Case value = hidden;

    constexpr IslandPresentation(Case c = hidden) : value(c) {}
    auto operator<=>(const IslandPresentation&) const = default;

    // The reasons the application has now.
    struct Facts {
        bool hasTargetScreen = false;
        bool canRest = false;  // the island may stay compact on the target screen indefinitely
        Holds holds{};
        bool hasContent = false;     // the compact island's content test; passed along, it takes no part
        bool awaitingOwner = false;  // something in the island waits for the user

        bool operator==(const Facts&) const = default;
    };

    static IslandPresentation resolve(const Facts& facts, const LastShown& lastShown, Date now);
    // When a lingering compact island hides; nothing when it does not linger.
    static std::optional<Date> lingerDeadline(bool canRest, Holds holds, bool awaitingOwner,
                                              const LastShown& lastShown);
};

inline constexpr IslandPresentation::Holds IslandPresentation::Holds::pinned(1);
inline constexpr IslandPresentation::Holds IslandPresentation::Holds::peeked(2);
inline constexpr IslandPresentation::Holds IslandPresentation::Holds::hotkey(4);
inline constexpr IslandPresentation::Holds IslandPresentation::Holds::dictating(8);
inline constexpr IslandPresentation::Holds IslandPresentation::Holds::answering(16);
inline constexpr IslandPresentation::Holds IslandPresentation::Holds::scrubbing(32);
inline constexpr IslandPresentation::Holds IslandPresentation::Holds::onboarding(64);

}  // namespace corvane
