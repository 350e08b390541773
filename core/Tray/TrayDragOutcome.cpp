/*
 * Turns the operation a drag receiver reported, and whether the tray's file still exists, into the
 * shelf's outcome.
 */
#include "Tray/TrayDragOutcome.h"

namespace corvane {

TrayDragOutcome decideTrayDragOutcome(TrayDragOperation operation, bool sourceExists) {
    if (operation != TrayDragOperation::move && operation != TrayDragOperation::delete_) return TrayDragOutcome::keep;
    return sourceExists ? TrayDragOutcome::trash : TrayDragOutcome::vanished;
}

}  // namespace corvane
