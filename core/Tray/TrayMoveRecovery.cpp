/*
 * Chooses, from what the file system shows after a failed move, whether to copy instead, count the
 * move done, or give up.
 */
#include "Tray/TrayMoveRecovery.h"

namespace corvane {

TrayMoveRecovery TrayMoveRecovery::after(const Facts& facts) {
    if (facts.destinationExists && facts.destinationPredated) return {GiveUp{}};
    if (facts.sourceExists) return {Copy{facts.destinationExists}};
    if (facts.destinationExists) return {Succeeded{}};
    return {GiveUp{}};
}

}  // namespace corvane
