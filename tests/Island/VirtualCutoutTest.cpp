#include <gtest/gtest.h>

#include <limits>

#include "Island/VirtualCutout.h"

namespace corvane {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

TEST(VirtualCutoutTest, SizedToTheMenuBar) {
    struct Case {
        double menuBarHeight;
        double height;
    };
    const Case cases[] = {{24, 24}, {37, 37}, {0.5, 0.5}, {0, 24}, {-5, 24}, {kNaN, 24}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.menuBarHeight);
        EXPECT_EQ(VirtualCutout::size(c.menuBarHeight), (Size{185, c.height}));
    }
}

TEST(VirtualCutoutTest, RestsWithANotchOrAVisibleMenuBar) {
    EXPECT_FALSE(VirtualCutout::canRest(false, 0));
    EXPECT_TRUE(VirtualCutout::canRest(false, 0.5));
    EXPECT_FALSE(VirtualCutout::canRest(false, -24));
    // A NaN menu bar height is not positive, so without a notch the cutout cannot rest.
    EXPECT_FALSE(VirtualCutout::canRest(false, kNaN));
    EXPECT_TRUE(VirtualCutout::canRest(true, 0));
    EXPECT_TRUE(VirtualCutout::canRest(true, kNaN));
}

}  // namespace
}  // namespace corvane
