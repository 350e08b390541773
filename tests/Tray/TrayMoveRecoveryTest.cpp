/*
 * Checks that TrayMoveRecovery::after picks a recovery for each of the eight combinations of its
 * three facts after a failed move. The possible recoveries are copy, clear then copy, treat as
 * succeeded, or give up. Each case is traced with its facts, so a failing row names itself.
 */
#include <gtest/gtest.h>

#include "Tray/TrayMoveRecovery.h"

namespace corvane {
namespace {

TEST(TrayMoveRecoveryTest, EveryCombinationOfTheFactsAfterAFailedMove) {
    struct Case {
        TrayMoveRecovery::Facts facts;
        TrayMoveRecovery recovery;
    };
    // The Copy flag is true only when the destination must be cleared first. That is the row where
    // both paths exist and the destination did not predate the move.
    const TrayMoveRecovery copy{TrayMoveRecovery::Copy{false}};
    const TrayMoveRecovery clearThenCopy{TrayMoveRecovery::Copy{true}};
    const TrayMoveRecovery succeeded{TrayMoveRecovery::Succeeded{}};
    const TrayMoveRecovery giveUp{TrayMoveRecovery::GiveUp{}};
    // A missing source with a fresh destination is the only success. With no source, every other
    // row gives up.
    const Case cases[] = {
        {{.sourceExists = true, .destinationExists = false, .destinationPredated = false}, copy},
        {{.sourceExists = true, .destinationExists = false, .destinationPredated = true}, copy},
        {{.sourceExists = true, .destinationExists = true, .destinationPredated = false}, clearThenCopy},
        // What was there before the move is never cleared, nor claimed as the moved file.
        {{.sourceExists = true, .destinationExists = true, .destinationPredated = true}, giveUp},
        {{.sourceExists = false, .destinationExists = true, .destinationPredated = false}, succeeded},
        {{.sourceExists = false, .destinationExists = true, .destinationPredated = true}, giveUp},
        {{.sourceExists = false, .destinationExists = false, .destinationPredated = false}, giveUp},
        {{.sourceExists = false, .destinationExists = false, .destinationPredated = true}, giveUp},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "source " << c.facts.sourceExists << ", destination "
                                        << c.facts.destinationExists << ", predated " << c.facts.destinationPredated);
        EXPECT_EQ(TrayMoveRecovery::after(c.facts), c.recovery);
    }
}

}  // namespace
}  // namespace corvane
