/*
 * Checks that decideTrayDragOutcome turns a finished drag's operation set and whether the source
 * file still exists into keep, trash or vanished. It also checks that TrayDragOperation acts as a
 * bit set over raw platform values. Both tests are table-driven, and SCOPED_TRACE labels each row
 * so a failure names its case.
 */
#include <gtest/gtest.h>

#include <cstdint>

#include "Tray/TrayDragOutcome.h"

namespace corvane {
namespace {

using Op = TrayDragOperation;

// Only an operation equal to exactly move or exactly delete_ gives anything but keep: vanished
// when the source is gone, trash when it is still there. Any combination, even move with delete_,
// stays keep, as do all ones and move with the stray bit 64.
TEST(TrayDragOutcomeTest, OnlyAMoveOrADeleteAloneTakesTheFileAway) {
    struct Case {
        const char* name;
        TrayDragOperation operation;
        // Existence matters only for a lone move or delete_; declined, copy and link stay keep
        // whether the file is there or not.
        bool sourceExists;
        TrayDragOutcome outcome;
    };
    const Case cases[] = {
        {"to the Trash, file removed by the receiver", Op::delete_, false, TrayDragOutcome::vanished},
        {"to the Trash, file still there", Op::delete_, true, TrayDragOutcome::trash},
        {"moved, file gone", Op::move, false, TrayDragOutcome::vanished},
        {"moved, file still there", Op::move, true, TrayDragOutcome::trash},
        {"declined", Op::declined, true, TrayDragOutcome::keep},
        {"declined, file gone", Op::declined, false, TrayDragOutcome::keep},
        {"copied", Op::copy, true, TrayDragOutcome::keep},
        {"linked", Op::link, false, TrayDragOutcome::keep},
        {"generic", Op::generic, true, TrayDragOutcome::keep},
        {"unspecified", Op::unspecified, true, TrayDragOutcome::keep},
        {"move with generic", Op{Op::move, Op::generic}, true, TrayDragOutcome::keep},
        {"move with copy", Op{Op::move, Op::copy}, false, TrayDragOutcome::keep},
        {"move with delete", Op{Op::move, Op::delete_}, false, TrayDragOutcome::keep},
        {"every bit", Op(~std::uint64_t{0}), false, TrayDragOutcome::keep},
        {"move with a bit of no member", Op(16 | 64), false, TrayDragOutcome::keep},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(decideTrayDragOutcome(c.operation, c.sourceExists), c.outcome);
    }
}

// Each named member must equal a fixed raw value, and constructing from that raw value must give
// back the same member.
TEST(TrayDragOutcomeTest, OperationsAreSetsOfThePlatformBits) {
    const std::pair<TrayDragOperation, std::uint64_t> members[] = {
        {Op::declined, 0},    {Op::copy, 1},  {Op::link, 2},     {Op::generic, 4},
        {Op::unspecified, 8}, {Op::move, 16}, {Op::delete_, 32},
    };
    for (const auto& [member, raw] : members) {
        SCOPED_TRACE(raw);
        EXPECT_EQ(member.rawValue, raw);
        EXPECT_EQ(member, Op(raw));
    }

    const Op moveOrCopy{Op::move, Op::copy};
    // move is 16 and copy is 1, so the pair is 17.
    EXPECT_EQ(moveOrCopy.rawValue, 17u);
    EXPECT_EQ(moveOrCopy, Op::move | Op::copy);
    EXPECT_TRUE(moveOrCopy.contains(Op::move));
    // declined is 0, the empty set, so every set contains it.
    EXPECT_TRUE(moveOrCopy.contains(Op::declined));
    // contains needs every bit of its argument, and link (2) is not in 17.
    EXPECT_FALSE(moveOrCopy.contains(Op::move | Op::link));
    // Intersection: 17 & (16 | 2) = 16, which is move.
    EXPECT_EQ(moveOrCopy & (Op::move | Op::link), Op::move);
    // Toggling copy off: 17 ^ 1 = 16.
    EXPECT_EQ(moveOrCopy ^ Op::copy, Op::move);
    EXPECT_EQ(moveOrCopy.subtracting(Op::move), Op::copy);
    EXPECT_TRUE(Op{}.isEmpty());
    EXPECT_TRUE(moveOrCopy.subtracting(moveOrCopy).isEmpty());
    EXPECT_FALSE(Op::copy.isEmpty());
}

}  // namespace
}  // namespace corvane
