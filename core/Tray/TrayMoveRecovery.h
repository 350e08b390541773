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

    // What the file system shows after the move failed.
    struct Facts {
        bool sourceExists = false;
        bool destinationExists = false;
        bool destinationPredated = false;  // the destination was there before the move was tried

        bool operator==(const Facts&) const = default;
    };

    static TrayMoveRecovery after(const Facts& facts);

    bool operator==(const TrayMoveRecovery&) const = default;
};

}  // namespace corvane
