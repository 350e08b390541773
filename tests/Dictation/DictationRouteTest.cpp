/*
 * Tests decideRoute, which chooses between typing a dictation and copying it, based on a probe of
 * the focused accessibility element. Also tests decideDelivery, the probe's short description, and
 * the raw strings of the route, delivery and intent enums. Helper snapshots give an editable text
 * area, a non-editable button, and chain, which buries a leaf under focused groups to test how
 * deep the search reaches.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "Dictation/DictationDelivery.h"
#include "Dictation/DictationIntent.h"
#include "Dictation/DictationRoute.h"

namespace corvane {
namespace {

using Probe = DictationRouteProbe;
using Snapshot = FocusTarget::Snapshot;

Snapshot textArea() {
    return Snapshot({.role = "AXTextArea",
                     .isEnabled = true,
                     .valueIsSettable = true,
                     .hasSelectedTextRange = true,
                     .isFocused = true});
}
Snapshot button() { return Snapshot({.role = "AXButton", .isEnabled = true, .isFocused = true}); }

// Wraps leaf in the given number of focused, enabled groups, each holding the previous tree as its
// only child; chain(0, x) returns x unchanged.
Snapshot chain(int levels, Snapshot leaf) {
    for (int level = 0; level < levels; ++level) {
        leaf = Snapshot({.role = "AXGroup", .isEnabled = true, .isFocused = true}, {std::move(leaf)});
    }
    return leaf;
}

// Six wrapping groups still reach the text area but seven do not, so the search depth lies between
// them. An Unknown probe types, while a probe with nothing focused copies.
TEST(DictationRoute, DecideTable) {
    const struct {
        const char* name;
        Probe probe;
        DictationRoute route;
    } cases[] = {
        {"editable focus", Probe{Probe::Focused{textArea()}}, DictationRoute::type},
        {"not editable", Probe{Probe::Focused{button()}}, DictationRoute::copy},
        {"editable six levels down", Probe{Probe::Focused{chain(6, textArea())}}, DictationRoute::type},
        {"editable seven levels down", Probe{Probe::Focused{chain(7, textArea())}}, DictationRoute::copy},
        {"nothing focused", Probe{Probe::NothingFocused{}}, DictationRoute::copy},
        {"unknown", Probe{Probe::Unknown{}}, DictationRoute::type},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(decideRoute(c.probe), c.route);
    }
}

TEST(DictationRoute, ShortDescription) {
    EXPECT_EQ(Probe{Probe::NothingFocused{}}.shortDescription(), "nothingFocused");
    EXPECT_EQ(Probe{Probe::Unknown{}}.shortDescription(), "unknown");
    // A snapshot that never sets declaresEditable prints the fixed escaped bytes in the editable
    // slot, not true or false.
    EXPECT_EQ(Probe{Probe::Focused{textArea()}}.shortDescription(),
              "focused(AXTextArea editable=\xE2\x80\x93 settable=true range=true enabled=true)");
    const Probe blank{Probe::Focused{Snapshot({.declaresEditable = false})}};
    // With no role, the role prints as ?, and each unset flag prints false.
    EXPECT_EQ(blank.shortDescription(), "focused(? editable=false settable=false range=false enabled=false)");
    const Probe field{Probe::Focused{Snapshot({.role = "AXTextField",
                                               .isEnabled = true,
                                               .declaresEditable = true,
                                               .hasSelectedTextRange = true,
                                               .isFocused = true})}};
    // Setting declaresEditable prints its value, while settable stays false because it was not
    // set.
    EXPECT_EQ(field.shortDescription(), "focused(AXTextField editable=true settable=false range=true enabled=true)");
}

// Typing happens only when the route is type and typing is trusted; the other three combinations
// copy.
TEST(DictationDelivery, TypesOnlyWhenRoutedToTypeAndTrusted) {
    EXPECT_EQ(decideDelivery(DictationRoute::type, true), DictationDelivery::type);
    EXPECT_EQ(decideDelivery(DictationRoute::type, false), DictationDelivery::copy);
    EXPECT_EQ(decideDelivery(DictationRoute::copy, true), DictationDelivery::copy);
    EXPECT_EQ(decideDelivery(DictationRoute::copy, false), DictationDelivery::copy);
}

// Parsing is exact and case-sensitive: "Type", an empty string and "asking" all give nullopt.
TEST(DictationRoute, RawValues) {
    EXPECT_EQ(toString(DictationRoute::type), "type");
    EXPECT_EQ(toString(DictationRoute::copy), "copy");
    EXPECT_EQ(fromString<DictationRoute>("copy"), DictationRoute::copy);
    EXPECT_EQ(fromString<DictationRoute>("Type"), std::nullopt);
    EXPECT_EQ(toString(DictationDelivery::type), "type");
    EXPECT_EQ(fromString<DictationDelivery>("copy"), DictationDelivery::copy);
    EXPECT_EQ(fromString<DictationDelivery>(""), std::nullopt);
    EXPECT_EQ(toString(DictationIntent::dictate), "dictate");
    EXPECT_EQ(toString(DictationIntent::ask), "ask");
    EXPECT_EQ(fromString<DictationIntent>("ask"), DictationIntent::ask);
    EXPECT_EQ(fromString<DictationIntent>("asking"), std::nullopt);
}

}  // namespace
}  // namespace corvane
