// What to do after moving a dropped file into the tray failed, from what the file system shows
// afterwards. A destination that was there before the move is never cleared nor taken as the
// moved file.
#pragma once

#include <variant>

namespace corvane {

struct TrayMoveRecovery {
    // Copy the file instead, first removing what the failed move left at the destination when
    // `clearingDestination` is true.
    struct Copy {
        bool clearingDestination = false;
        bool operator==(const Copy&) const = default;
    };
    // The move did take place.
    struct Succeeded {
        bool operator==(const Succeeded&) const = default;
    };
    struct GiveUp {
        bool operator==(const GiveUp&) const = default;
    };

    std::variant<Copy, Succeeded, GiveUp> value{GiveUp{}};

    // `destinationPredated`: the destination was already there before the move was tried.
    static TrayMoveRecovery after(bool sourceExists, bool destinationExists, bool destinationPredated);

    bool operator==(const TrayMoveRecovery&) const = default;
};

}  // namespace corvane
