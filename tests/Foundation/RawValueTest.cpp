/*
 * Tests RawValueTable, a constexpr table pairing each enumerator with a raw string. The
 * static_asserts show that lookups, case order and isNamedCase can be evaluated at compile time.
 * The runtime tests cover round trips, exact byte matching and values outside the enumeration.
 */
#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <string_view>

#include "Foundation/RawValue.h"

namespace corvane {
namespace {

enum class Signal { red, amber, green, off };

// Rows follow the declaration order of the enumeration, and the row count 4 is given as a template
// argument.
constexpr RawValueTable<Signal, 4> kSignals({
    {Signal::red, "red"},
    {Signal::amber, "Amber light"},
    {Signal::green, "gr\xC3\xBCn"},
    {Signal::off, ""},
});

// The table is read where it is compiled, too.
static_assert(kSignals.toString(Signal::amber) == "Amber light");
static_assert(kSignals.fromString("red") == Signal::red);
// cases() lists the enumerators in table order.
static_assert(kSignals.cases() == std::array{Signal::red, Signal::amber, Signal::green, Signal::off});

// A table that ends before the enumeration does is told from one that covers it.
static_assert(rawvalues::isNamedCase<Signal::off>());
static_assert(rawvalues::isNamedCase<Signal::red>());
static_assert(!rawvalues::isNamedCase<static_cast<Signal>(4)>());
static_assert(!rawvalues::isNamedCase<static_cast<Signal>(-1)>());

TEST(RawValueTableTest, EachCaseAndItsRawValueAreInverses) {
    for (const Signal signal : kSignals.cases()) {
        SCOPED_TRACE(kSignals.toString(signal));
        EXPECT_EQ(kSignals.fromString(kSignals.toString(signal)), signal);
    }
    EXPECT_EQ(kSignals.toString(Signal::off), "");
}

// Matching is exact: case, surrounding spaces and a shortened multibyte name all fail. The last
// text is built with an explicit length of 4, so it keeps its trailing NUL and is not simply
// "red".
TEST(RawValueTableTest, RawValuesMatchByteForByte) {
    const std::string_view texts[] = {"Red", "red ", " red", "amber light", "gr\xC3\xBC", std::string_view("red\0", 4)};
    for (const std::string_view text : texts) {
        SCOPED_TRACE(text);
        EXPECT_EQ(kSignals.fromString(text), std::nullopt);
    }
}

// toString does not fail on an unknown value; it returns the first row's string.
TEST(RawValueTableTest, AValueOutsideTheEnumerationReadsAsTheFirstCase) {
    EXPECT_EQ(kSignals.toString(static_cast<Signal>(4)), "red");
    EXPECT_EQ(kSignals.toString(static_cast<Signal>(-1)), "red");
}

}  // namespace
}  // namespace corvane
