/*
 * Tests shortcut numbering for clipboard items. A shortcut is pinned or recent with a number, and
 * it compares by both kind and number. ClipboardShortcuts::assign maps item IDs to shortcuts,
 * numbering pinned and unpinned items separately in list order up to perGroup each.
 * ClipboardShortcuts::item turns a shortcut back into the item it was assigned to, or nullopt when
 * no item holds that number.
 */
#include <gtest/gtest.h>

#include <vector>

#include "Clipboard/ClipboardShortcut.h"
#include "Support/ClipboardItems.h"

namespace corvane {
namespace {

using testsupport::itemID;
using testsupport::textItem;

// Builders so the expectations read as a kind plus a number.
ClipboardShortcut pinned(std::int64_t n) { return ClipboardShortcut{ClipboardShortcut::Pinned{n}}; }
ClipboardShortcut recent(std::int64_t n) { return ClipboardShortcut{ClipboardShortcut::Recent{n}}; }

TEST(ClipboardShortcutTest, LabelsAndEquality) {
    // A label is the kind's escape character followed by the decimal number, so kind and number
    // both show in it.
    EXPECT_EQ(pinned(3).label(), "\u23253");
    EXPECT_EQ(recent(1).label(), "\u23181");
    EXPECT_EQ(pinned(1).label(), "\u23251");
    EXPECT_NE(pinned(1), recent(1));
    EXPECT_EQ(recent(4), recent(4));
    EXPECT_EQ(ClipboardShortcuts::perGroup, 9);
}

TEST(ClipboardShortcutTest, NumbersTheFirstNineOfEachGroupInListOrder) {
    std::vector<ClipboardItem> items;
    // Twelve unpinned items: only the first perGroup (nine) get recent numbers, and items 10 to 12
    // get none.
    for (std::uint8_t n = 1; n <= 12; ++n) items.push_back(textItem(n, std::to_string(n)));
    const auto unpinnedOnly = ClipboardShortcuts::assign(items);
    EXPECT_EQ(unpinnedOnly.size(), 9u);
    for (std::uint8_t n = 1; n <= 9; ++n) EXPECT_EQ(unpinnedOnly.at(itemID(n)), recent(n));
    EXPECT_FALSE(unpinnedOnly.contains(itemID(10)));

    // Mixed, in the list's own order (not history order): each group counts by itself.
    const std::vector<ClipboardItem> mixed = {textItem(1, "a"), textItem(2, "b", 0, true), textItem(3, "c"),
                                              textItem(4, "d", 0, true)};
    // Traced: items 1 and 3 are unpinned and become recent 1 and 2; items 2 and 4 are pinned and
    // become pinned 1 and 2.
    const auto shortcuts = ClipboardShortcuts::assign(mixed);
    EXPECT_EQ(shortcuts.at(itemID(1)), recent(1));
    EXPECT_EQ(shortcuts.at(itemID(2)), pinned(1));
    EXPECT_EQ(shortcuts.at(itemID(3)), recent(2));
    EXPECT_EQ(shortcuts.at(itemID(4)), pinned(2));
}

TEST(ClipboardShortcutTest, ItemForAShortcutIsTheOneItWasAssignedTo) {
    std::vector<ClipboardItem> items;
    for (std::uint8_t n = 1; n <= 3; ++n) items.push_back(textItem(n, "p" + std::to_string(n), 0, true));
    for (std::uint8_t n = 4; n <= 15; ++n) items.push_back(textItem(n, std::to_string(n)));
    // Three pinned and twelve unpinned items: every assigned shortcut must resolve back to the
    // same item ID.
    for (const auto& [id, shortcut] : ClipboardShortcuts::assign(items)) {
        const std::optional<ClipboardItem> found = ClipboardShortcuts::item(shortcut, items);
        ASSERT_TRUE(found.has_value()) << shortcut.label();
        EXPECT_EQ(found->id, id) << shortcut.label();
    }
    // Zero, negatives, numbers past perGroup and pinned(4) with only three pinned items all
    // resolve to nothing.
    for (const ClipboardShortcut& none : {recent(0), recent(10), pinned(4), pinned(-1), recent(-9)}) {
        EXPECT_EQ(ClipboardShortcuts::item(none, items), std::nullopt) << none.label();
    }
    // Items 4 to 15 are the unpinned group, so the ninth recent number lands on item 4 + 8 = 12.
    EXPECT_EQ(ClipboardShortcuts::item(recent(9), items)->id, itemID(12));
    EXPECT_EQ(ClipboardShortcuts::item(recent(1), {}), std::nullopt);
}

}  // namespace
}  // namespace corvane
