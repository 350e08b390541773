#include <gtest/gtest.h>

#include "Tray/TrayMoveRecovery.h"

namespace corvane {
namespace {

TEST(TrayMoveRecoveryTest, EveryCombinationOfTheFactsAfterAFailedMove) {
    struct Case {
        bool sourceExists;
        bool destinationExists;
        bool destinationPredated;
        TrayMoveRecovery recovery;
    };
    const TrayMoveRecovery copy{TrayMoveRecovery::Copy{false}};
    const TrayMoveRecovery clearThenCopy{TrayMoveRecovery::Copy{true}};
    const TrayMoveRecovery succeeded{TrayMoveRecovery::Succeeded{}};
    const TrayMoveRecovery giveUp{TrayMoveRecovery::GiveUp{}};
    const Case cases[] = {
        {true, false, false, copy},
        {true, false, true, copy},
        {true, true, false, clearThenCopy},
        // What was there before the move is never cleared, nor claimed as the moved file.
        {true, true, true, giveUp},
        {false, true, false, succeeded},
        {false, true, true, giveUp},
        {false, false, false, giveUp},
        {false, false, true, giveUp},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "source " << c.sourceExists << ", destination " << c.destinationExists
                                        << ", predated " << c.destinationPredated);
        EXPECT_EQ(TrayMoveRecovery::after(c.sourceExists, c.destinationExists, c.destinationPredated), c.recovery);
    }
}

}  // namespace
}  // namespace corvane
