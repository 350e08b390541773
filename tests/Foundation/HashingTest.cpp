/*
 * Checks that combined mixes a value into a seed by the formula spelled out below, so swapped or
 * repeated inputs give different results.
 */
#include <gtest/gtest.h>

#include <cstddef>

#include "Foundation/Hashing.h"

namespace corvane::Hashing {
namespace {

TEST(HashingTest, CombinesInOrder) {
    EXPECT_EQ(combined(0, 0), std::size_t{0x9E3779B97F4A7C15ULL});
    EXPECT_EQ(combined(1, 2), std::size_t{1} ^ (2 + 0x9E3779B97F4A7C15ULL + (1 << 6) + (1 >> 2)));
    EXPECT_NE(combined(1, 2), combined(2, 1));
    EXPECT_NE(combined(combined(0, 7), 7), combined(0, 7));
}

}  // namespace
}  // namespace corvane::Hashing
