/*
 * Checks SilentCapture::diagnose, which takes a capture's peak level and its length in seconds and
 * returns why the capture yielded nothing, or no reason at all.
 */
#include <gtest/gtest.h>

#include <limits>
#include <optional>

#include "Dictation/SilentCapture.h"

namespace corvane {
namespace {

using Reason = SilentCapture::Reason;

// A peak of 0.001 or more gives no reason. Any other peak, including negatives, NaN and infinity,
// gives tooShort under one second of listening and inputProducedNothing from one second on.
TEST(SilentCapture, Diagnose) {
    constexpr float nan = std::numeric_limits<float>::quiet_NaN();
    constexpr float inf = std::numeric_limits<float>::infinity();
    const struct {
        float peak;
        double listenedFor;
        std::optional<Reason> reason;
    } cases[] = {
        {0.0009f, 0.5, Reason::tooShort},
        {0.0009f, 1.0, Reason::inputProducedNothing},
        {0.001f, 0.5, std::nullopt},
        {0.001f, 10.0, std::nullopt},
        {0.0f, 0.999, Reason::tooShort},
        {-1.0f, 5.0, Reason::inputProducedNothing},
        {nan, 0.2, Reason::tooShort},
        {nan, 3.0, Reason::inputProducedNothing},
        {inf, 3.0, Reason::inputProducedNothing},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.peak << " for " << c.listenedFor << " s");
        EXPECT_EQ(SilentCapture::diagnose(c.peak, c.listenedFor), c.reason);
    }
}

}  // namespace
}  // namespace corvane
