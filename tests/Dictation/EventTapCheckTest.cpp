/*
 * Tests EventTapCheck::health, which compares installed event taps (an enabled flag and an event
 * mask each) with a requested mask. It reports Absent, Live, or Inert with the chosen tap's
 * enabled flag and the requested bits that tap lacks. Also tests fault, which turns a health and a
 * flag into a hold-key fault, or into none for a live tap.
 */
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "Dictation/EventTapCheck.h"

namespace corvane {
namespace {

using Health = EventTapHealth;

Health inert(bool enabled, std::uint64_t missing) { return Health{Health::Inert{enabled, missing}}; }
const Health kLive{Health::Live{}};
const Health kAbsent{Health::Absent{}};

// From the rows: with no shared requested bit or an empty request the result is Absent, and an
// enabled tap holding every requested bit is Live. Otherwise an enabled tap beats a disabled one
// whatever its bits, more shared requested bits win among equals, and ties go to the first. For
// example, request 0b0110 with enabled 0b0010 and disabled 0b0110 picks the enabled tap, which
// lacks 0b0100.
TEST(EventTapCheck, HealthTable) {
    const struct {
        const char* name;
        std::vector<EventTapFacts> taps;
        std::uint64_t requested;
        Health health;
    } cases[] = {
        {"no taps", {}, 0b0110, kAbsent},
        {"no shared bit", {{true, 0b1001}, {false, 0b10000}}, 0b0110, kAbsent},
        {"nothing requested", {{true, 0b1111}}, 0, kAbsent},
        {"an enabled complete tap", {{false, 0b0110}, {true, 0b1110}}, 0b0110, kLive},
        {"enabled beats disabled and more bits", {{true, 0b0010}, {false, 0b0110}}, 0b0110, inert(true, 0b0100)},
        {"a later enabled tap replaces a disabled one", {{false, 0b0110}, {true, 0b0010}}, 0b0110, inert(true, 0b0100)},
        {"two disabled: more bits wins", {{false, 0b0010}, {false, 0b0110}}, 0b0110, inert(false, 0)},
        {"two disabled, equal bits: the first", {{false, 0b0010}, {false, 0b0100}}, 0b0110, inert(false, 0b0100)},
        {"two enabled incomplete, equal bits: the first",
         {{true, 0b00010}, {true, 0b00100}},
         0b01110,
         inert(true, 0b01100)},
        {"two enabled incomplete: more bits wins", {{true, 0b0010}, {true, 0b1100}}, 0b1110, inert(true, 0b0010)},
        {"bits outside the request do not count", {{false, 0b1110010}, {false, 0b0000110}}, 0b0110, inert(false, 0)},
        {"the top bit", {{false, 0x8000000000000000ull}}, 0x8000000000000001ull, inert(false, 1)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Health result = EventTapCheck::health(c.taps, c.requested);
        EXPECT_EQ(result, c.health);
        EXPECT_EQ(result.isLive(), c.health == kLive);
    }
}

// A live tap gives no fault whatever the flag. Absent and inert taps give notGranted when the flag
// is false and grantIsNotWorking when it is true.
TEST(EventTapCheck, Fault) {
    EXPECT_EQ(EventTapCheck::fault(kLive, false), std::nullopt);
    EXPECT_EQ(EventTapCheck::fault(kLive, true), std::nullopt);
    EXPECT_EQ(EventTapCheck::fault(kAbsent, false), HoldKeyFault::notGranted);
    EXPECT_EQ(EventTapCheck::fault(kAbsent, true), HoldKeyFault::grantIsNotWorking);
    EXPECT_EQ(EventTapCheck::fault(inert(true, 1), false), HoldKeyFault::notGranted);
    EXPECT_EQ(EventTapCheck::fault(inert(false, 1), true), HoldKeyFault::grantIsNotWorking);
}

}  // namespace
}  // namespace corvane
