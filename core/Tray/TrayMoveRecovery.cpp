#include "Tray/TrayMoveRecovery.h"

namespace corvane {

TrayMoveRecovery TrayMoveRecovery::after(bool sourceExists, bool destinationExists, bool destinationPredated) {
    if (destinationExists && destinationPredated) return {GiveUp{}};
    if (sourceExists) return {Copy{destinationExists}};
    if (destinationExists) return {Succeeded{}};
    return {GiveUp{}};
}

}  // namespace corvane
