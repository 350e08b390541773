/*
 * Tests FocusTarget::isEditable, which decides from one accessibility snapshot whether that
 * element takes typed text. Also tests containsEditableTarget, which walks down through focused
 * children, up to a depth limit, looking for such an element. The last tests build chains of a
 * thousand and of a million levels to check that the depth limit is kept. They also check that
 * Snapshot copy, move, assignment, comparison and destruction all finish on trees that deep.
 */
#include <gtest/gtest.h>

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "Dictation/FocusTarget.h"

namespace corvane {
namespace {

using Snapshot = FocusTarget::Snapshot;

// A focused snapshot with no children; a declares of nullopt means the element says nothing about
// whether it is editable.
Snapshot element(std::string role, bool enabled, std::optional<bool> declares, bool settable, bool range) {
    return Snapshot({.role = std::move(role),
                     .isEnabled = enabled,
                     .declaresEditable = declares,
                     .valueIsSettable = settable,
                     .hasSelectedTextRange = range,
                     .isFocused = true});
}

// Precedence from the rows: a disabled element is never editable. A secure text field is editable
// even when it declares otherwise. A declared true or false decides next, then a settable value in
// any role, then a text range, but only in text-editing roles. Roles are compared exactly, and a
// role alone is not enough.
TEST(FocusTarget, EditablePrecedence) {
    const struct {
        const char* name;
        Snapshot element;
        bool editable;
    } cases[] = {
        {"disabled secure field", element("AXSecureTextField", false, std::nullopt, true, true), false},
        {"secure field declaring itself not editable", element("AXSecureTextField", true, false, false, false), true},
        {"declares editable, nothing else", element("AXGroup", true, true, false, false), true},
        {"declares not editable though settable", element("AXTextArea", true, false, true, true), false},
        {"settable value, any role", element("AXStaticText", true, std::nullopt, true, false), true},
        {"range in a non-editing role", element("AXWebArea", true, std::nullopt, false, true), false},
        {"range in a text area", element("AXTextArea", true, std::nullopt, false, true), true},
        {"range in a search field", element("AXSearchField", true, std::nullopt, false, true), true},
        {"role alone is not enough", element("AXTextField", true, std::nullopt, false, false), false},
        {"disabled declared editable", element("AXTextField", false, true, true, true), false},
        {"role compared exactly", element("axtextarea", true, std::nullopt, false, true), false},
        {"empty role", element("", true, std::nullopt, false, true), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(FocusTarget::isEditable(c.element), c.editable);
    }
}

// Window and group helpers are not editable themselves, so any match must come from a child.
Snapshot window(std::vector<Snapshot> children) {
    Snapshot w = element("AXWindow", true, std::nullopt, false, false);
    w.children = std::move(children);
    return w;
}

Snapshot group(std::vector<Snapshot> children, bool focused = true) {
    Snapshot g = element("AXGroup", true, std::nullopt, false, false);
    g.isFocused = focused;
    g.children = std::move(children);
    return g;
}

Snapshot textField(bool focused = true) {
    Snapshot t = element("AXTextField", true, std::nullopt, true, true);
    t.isFocused = focused;
    return t;
}

TEST(FocusTarget, SearchFollowsOnlyTheFocusedChainWithinTheDepth) {
    const Snapshot nested = window({group({textField()})});
    // The field sits two levels below the window, so depth 2 finds it and any smaller depth,
    // including a negative one, does not.
    EXPECT_TRUE(FocusTarget::containsEditableTarget(nested, 2));
    EXPECT_FALSE(FocusTarget::containsEditableTarget(nested, 1));
    EXPECT_FALSE(FocusTarget::containsEditableTarget(nested, 0));
    EXPECT_FALSE(FocusTarget::containsEditableTarget(nested, -5));

    // An editable element needs no depth at all.
    EXPECT_TRUE(FocusTarget::containsEditableTarget(textField(), 0));

    // An editable child that is not focused never counts.
    EXPECT_FALSE(FocusTarget::containsEditableTarget(window({textField(false)}), 6));
    EXPECT_FALSE(FocusTarget::containsEditableTarget(window({group({textField()}, false)}), 6));
    // A later focused sibling still counts.
    EXPECT_TRUE(FocusTarget::containsEditableTarget(window({group({}), textField(false), group({textField()})}), 2));

    // A disabled element, or one declaring itself not editable, is searched below.
    Snapshot disabled = group({textField()});
    disabled.isEnabled = false;
    // Depth 1 is enough because the disabled group is skipped, not counted as a dead end, and its
    // child is checked.
    EXPECT_TRUE(FocusTarget::containsEditableTarget(disabled, 1));
    Snapshot refusing = group({textField()});
    refusing.declaresEditable = false;
    EXPECT_TRUE(FocusTarget::containsEditableTarget(refusing, 1));
}

TEST(FocusTarget, LongFocusedChainsAreSearchedToTheDepthGiven) {
    Snapshot chain = textField();
    for (int level = 0; level < 1'000; ++level) {
        Snapshot parent = group({});
        parent.children.push_back(std::move(chain));
        chain = std::move(parent);
    }
    // 1,000 groups put the field exactly 1,000 levels down, so 999 misses it. The miss at
    // maximumDepth shows that the constant is below 1,000.
    EXPECT_FALSE(FocusTarget::containsEditableTarget(chain, FocusTarget::maximumDepth));
    EXPECT_TRUE(FocusTarget::containsEditableTarget(chain, 1'000));
    EXPECT_FALSE(FocusTarget::containsEditableTarget(chain, 999));
}

// A focused chain of `depth` groups above `leaf`.
Snapshot chainAbove(Snapshot leaf, std::size_t depth) {
    for (std::size_t level = 0; level < depth; ++level) {
        Snapshot parent = group({});
        parent.children.push_back(std::move(leaf));
        leaf = std::move(parent);
    }
    return leaf;
}

// Follows the last child at each level down to a childless element and returns a reference into
// that tree, so changes made through it change the tree.
Snapshot& deepest(Snapshot& element) {
    Snapshot* current = &element;
    while (!current->children.empty()) current = &current->children.back();
    return *current;
}

TEST(FocusTarget, SnapshotsOfAnyDepthAreCopiedComparedAndDestroyedWithoutRecursion) {
    constexpr std::size_t kDepth = 1'000'000;
    const Snapshot original = chainAbove(textField(), kDepth);

    Snapshot copy(original);
    EXPECT_TRUE(copy == original);
    EXPECT_TRUE(FocusTarget::containsEditableTarget(copy, static_cast<int>(kDepth)));
    // Changing only the bottom element makes the copy differ from the original and the search
    // fail. So the copy is independent, and == compares every level.
    deepest(copy).isEnabled = false;
    EXPECT_FALSE(copy == original);
    EXPECT_FALSE(FocusTarget::containsEditableTarget(copy, static_cast<int>(kDepth)));

    // Assigned over a tree as deep, which is destroyed in its place.
    copy = original;
    EXPECT_TRUE(copy == original);

    // Moves hand the tree over.
    Snapshot moved(std::move(copy));
    EXPECT_TRUE(moved == original);
    Snapshot assigned = textField();
    assigned = std::move(moved);
    EXPECT_TRUE(assigned == original);

    // Assigned from within its own tree, by copy and by move, and to itself.
    assigned = assigned.children.front();
    EXPECT_TRUE(assigned == original.children.front());
    assigned = std::move(assigned.children.front());
    const Snapshot& grandchild = original.children.front().children.front();
    EXPECT_TRUE(assigned == grandchild);
    assigned = assigned;
    // Self-assignment must leave the tree unchanged.
    EXPECT_TRUE(assigned == grandchild);

    // Trees that differ only in shape are not equal.
    deepest(assigned).children.push_back(textField());
    EXPECT_FALSE(assigned == grandchild);
    // Equality is checked in both directions, since either side may be the shorter tree.
    EXPECT_FALSE(grandchild == assigned);
}

}  // namespace
}  // namespace corvane
