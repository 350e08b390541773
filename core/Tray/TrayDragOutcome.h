// What the shelf does with a file once a drag out of the tray has ended.
#pragma once

#include "Tray/TrayDragOperation.h"

namespace corvane {

enum class TrayDragOutcome {
    keep,      // the file stays on the shelf
    trash,     // the receiver took the file away but the tray's file is still there: trash it
    vanished,  // the tray's file is gone already: the shelf drops its entry
};

// Only an operation that is exactly a move or exactly a delete takes the file away; any other
// (declined, a copy, several members together) keeps it.
TrayDragOutcome decideTrayDragOutcome(TrayDragOperation operation, bool sourceExists);

}  // namespace corvane
