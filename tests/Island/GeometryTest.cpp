/*
 * Checks that Rect treats a negative size as extending back from its origin: widths read as
 * absolute values, minimums shift to match, and equality compares the area covered.
 */
#include <gtest/gtest.h>

#include "Island/Geometry.h"

namespace corvane {
namespace {

TEST(GeometryTest, RectanglesReadTheirSizeAsAbsoluteValues) {
    const Rect flipped{{100, 50}, {-40, -10}};
    EXPECT_EQ(flipped.width(), 40);
    EXPECT_EQ(flipped.height(), 10);
    // Origin 100 plus width −40 gives a left edge of 60; likewise 50 − 10 gives 40.
    EXPECT_EQ(flipped.minX(), 60);
    EXPECT_EQ(flipped.minY(), 40);
    EXPECT_EQ(flipped.standardized(), (Rect{{60, 40}, {40, 10}}));
    EXPECT_EQ(flipped.standardized().size, (Size{40, 10}));
}

TEST(GeometryTest, RectanglesAreEqualWhenTheyCoverTheSameArea) {
    EXPECT_EQ((Rect{{100, 50}, {-40, -10}}), (Rect{{60, 40}, {40, 10}}));
    EXPECT_NE((Rect{{100, 50}, {-40, -10}}), (Rect{{100, 50}, {40, 10}}));
    // Negative zero counts as zero.
    EXPECT_EQ(Rect{}, (Rect{{0, 0}, {-0.0, 0}}));
    EXPECT_NE((Rect{{0, 0}, {1, 1}}), (Rect{{0, 0}, {1, 2}}));
}

}  // namespace
}  // namespace corvane
