/*
 * Checks ClipboardLimits: the inclusive byte ceilings for text and image payloads, the image
 * directory budget, and describe, which renders byte counts in decimal units.
 */
#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "Clipboard/ClipboardLimits.h"

namespace corvane {
namespace {

TEST(ClipboardLimitsTest, LimitsAreInclusive) {
    // The ceilings are 256 × 1024 bytes for text and 16 × 1024 × 1024 bytes for images. Zero and
    // negative sizes are accepted, down to the int64 minimum.
    EXPECT_TRUE(ClipboardLimits::acceptsText(262'144));
    EXPECT_FALSE(ClipboardLimits::acceptsText(262'145));
    EXPECT_TRUE(ClipboardLimits::acceptsImage(16'777'216));
    EXPECT_FALSE(ClipboardLimits::acceptsImage(16'777'217));
    for (std::int64_t small : {std::int64_t{0}, std::int64_t{-1}, std::numeric_limits<std::int64_t>::min()}) {
        EXPECT_TRUE(ClipboardLimits::acceptsText(small));
        EXPECT_TRUE(ClipboardLimits::acceptsImage(small));
    }
    EXPECT_EQ(ClipboardLimits::imageDirectoryBudget, 250 * 1'048'576);
}

TEST(ClipboardLimitsTest, DescribesBytesInDecimalUnits) {
    struct Case {
        std::int64_t bytes;
        std::string text;
    };
    // Units step by 1000 up to GB and no further, with one rounded decimal and no trailing .0. So
    // 1,050 shows as 1.1 KB, and 999,950 rounds to 1000.0 KB and therefore shows as 1 MB.
    const Case cases[] = {
        {0, "0 bytes"},
        {1, "1 byte"},
        {2, "2 bytes"},
        {999, "999 bytes"},
        {1'000, "1 KB"},
        {1'049, "1 KB"},
        {1'050, "1.1 KB"},
        {1'500, "1.5 KB"},
        {262'144, "262.1 KB"},
        {262'145, "262.1 KB"},
        {999'949, "999.9 KB"},
        {999'950, "1 MB"},
        {1'000'000, "1 MB"},
        {16'777'216, "16.8 MB"},
        {262'144'000, "262.1 MB"},
        {999'950'000, "1 GB"},
        {1'234'567'890, "1.2 GB"},
        {1'000'000'000'000, "1000 GB"},
        {std::numeric_limits<std::int64_t>::max(), "9223372036.9 GB"},
        {-1, "-1 byte"},
        {-1'500, "-1.5 KB"},
        {std::numeric_limits<std::int64_t>::min(), "-9223372036.9 GB"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes);
        EXPECT_EQ(ClipboardLimits::describe(c.bytes), c.text);
    }
}

}  // namespace
}  // namespace corvane
