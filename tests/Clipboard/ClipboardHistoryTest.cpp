/*
 * Exercises ClipboardHistory, which keeps its items pinned first and then newest first, merges
 * copies by fingerprint, caps its unpinned items at a capacity, searches with locale-aware folding
 * and picks image items to evict under a byte budget. Most tests build histories through the
 * sorting constructor and compare ids in order, so each expectation reads as an ordering. Direct
 * writes to items skip sorting and set up unsorted or hand-edited states.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "Clipboard/ClipboardHistory.h"
#include "Foundation/Json.h"
#include "Support/ClipboardItems.h"

namespace corvane {
namespace {

using testsupport::fileItem;
using testsupport::imageItem;
using testsupport::itemID;
using testsupport::textItem;

// Keeps the order and drops every other field, so comparisons check ordering alone.
std::vector<Uuid> idsOf(const std::vector<ClipboardItem>& items) {
    std::vector<Uuid> ids;
    for (const ClipboardItem& item : items) ids.push_back(item.id);
    return ids;
}

// Lets an expected order be written as a list of small numbers.
std::vector<Uuid> ids(std::initializer_list<std::uint8_t> numbers) {
    std::vector<Uuid> out;
    for (std::uint8_t n : numbers) out.push_back(itemID(n));
    return out;
}

// 2 pinned (1 newer than 2) and `unpinned` others, newest first (3 newest).
ClipboardHistory mixedHistory(int unpinned) {
    // With dates 50 and 40 for the pinned items and 30, 29, 28 and so on for the rest,
    // mixedHistory(3) sorts as 1, 2, 3, 4, 5.
    std::vector<ClipboardItem> items = {textItem(1, "p1", 50, true), textItem(2, "p2", 40, true)};
    for (int i = 0; i < unpinned; ++i)
        items.push_back(textItem(static_cast<std::uint8_t>(3 + i), "u" + std::to_string(i), 30 - i));
    return ClipboardHistory(items);
}

// Pinned 2 (date 30) leads pinned 5 (date 5), and unpinned 3 (date 20) comes next. Then 1, 4 and
// 6, all at date 10, keep their input order, so the sort is stable.
TEST(ClipboardHistoryTest, SortsPinnedFirstThenNewestFirstKeepingTies) {
    const ClipboardHistory history({textItem(1, "a", 10), textItem(2, "b", 30, true), textItem(3, "c", 20),
                                    textItem(4, "d", 10), textItem(5, "e", 5, true), textItem(6, "f", 10)});
    EXPECT_EQ(idsOf(history.items), ids({2, 5, 3, 1, 4, 6}));
}

TEST(ClipboardHistoryTest, DatesThatAreNotNumbersSortLastWithoutBreakingTheOrder) {
    std::vector<ClipboardItem> items;
    for (std::uint8_t n = 1; n <= 40; ++n) {
        // Every third id gets a NaN date, which makes 13 undated items among 40. The 27 dated ones
        // fill positions 0 to 26, with id 1, the oldest, at 26.
        items.push_back(textItem(n, std::to_string(n), n % 3 == 0 ? std::nan("") : n));
    }
    const ClipboardHistory history(items);
    ASSERT_EQ(history.items.size(), 40u);
    // Every dated item first, newest first; then the undated ones in their previous order.
    EXPECT_EQ(history.items.front().id, itemID(40));
    EXPECT_EQ(history.items[26].id, itemID(1));
    EXPECT_EQ(history.items[27].id, itemID(3));
    EXPECT_EQ(history.items.back().id, itemID(39));
}

TEST(ClipboardHistoryTest, InsertMergesIntoAPinnedItemWithTheSameFingerprint) {
    ClipboardHistory history = mixedHistory(3);
    ClipboardItem copy = textItem(9, "p2", 55);
    copy.sourceAppName = "Other";
    const auto result = history.insert(copy, 200);
    // The copy's date 55 beats pinned 1 at 50, so merged item 2 moves to the front. The result
    // names item 2, not the copy's id 9.
    EXPECT_EQ(result, ClipboardHistory::Insertion{ClipboardHistory::Insertion::Merged{itemID(2)}});
    EXPECT_EQ(idsOf(history.items), ids({2, 1, 3, 4, 5}));
    const ClipboardItem merged = *history.item(itemID(2));
    EXPECT_TRUE(merged.pinned);
    EXPECT_EQ(merged.copyCount, 2);
    EXPECT_EQ(merged.copiedAt, Date::fromSeconds(55));
    EXPECT_EQ(merged.sourceAppName, std::nullopt);  // the existing item keeps its own fields
}

TEST(ClipboardHistoryTest, FingerprintsCompareWithLetterCase) {
    ClipboardHistory history({textItem(1, "Hello", 1)});
    // Texts that differ only in letter case stay separate, so the fingerprint comparison keeps
    // case.
    const auto result = history.insert(textItem(2, "hello", 2), 200);
    EXPECT_EQ(result, ClipboardHistory::Insertion{ClipboardHistory::Insertion::Added{itemID(2)}});
    EXPECT_EQ(history.items.size(), 2u);
}

TEST(ClipboardHistoryTest, InsertKeepsTheUnpinnedWithinTheCapacity) {
    struct Case {
        std::string name;
        double newDate;
        std::int64_t capacity;
        std::vector<Uuid> expected;
    };
    // Unpinned 3, 4 and 5 start at dates 30 to 28. With capacity 3, id 9 at date 100 lands first
    // and pushes out 5. At date 1 it is itself the oldest and is dropped, yet the result still
    // reports Added. A capacity of zero or below keeps only the pinned.
    const Case cases[] = {
        {"newest into a full history drops the oldest", 100, 3, ids({1, 2, 9, 3, 4})},
        {"room left", 100, 4, ids({1, 2, 9, 3, 4, 5})},
        {"older than all is dropped at once", 1, 3, ids({1, 2, 3, 4, 5})},
        {"capacity 0 leaves the pinned", 100, 0, ids({1, 2})},
        {"negative capacity leaves the pinned", 100, -5, ids({1, 2})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ClipboardHistory history = mixedHistory(3);
        const auto result = history.insert(textItem(9, "new", c.newDate), c.capacity);
        EXPECT_EQ(result, ClipboardHistory::Insertion{ClipboardHistory::Insertion::Added{itemID(9)}});
        EXPECT_EQ(idsOf(history.items), c.expected);
    }
}

TEST(ClipboardHistoryTest, APinnedNewItemNeverCountsAgainstTheCapacity) {
    ClipboardHistory history = mixedHistory(3);
    // Capacity 0 drops all three unpinned items, while pinned 9 stays and sorts after 1 and 2 by
    // its date 1.
    history.insert(textItem(9, "new", 1, true), 0);
    EXPECT_EQ(idsOf(history.items), ids({1, 2, 9}));
}

TEST(ClipboardHistoryTest, TrimKeepsPinnedAndTheFirstUnpinnedWithoutSorting) {
    ClipboardHistory history = mixedHistory(5);
    std::swap(history.items[0], history.items[6]);  // out of order on purpose
    const std::vector<Uuid> before = idsOf(history.items);
    // After the swap the items read 7, 2, 3, 4, 5, 6, 1, with 2 and 1 pinned. trim(3) keeps both
    // pinned items and the first three unpinned ones in place, 7, 3 and 4, which are positions 0,
    // 1, 2, 3 and 6.
    ClipboardHistory three = history;
    three.trim(3);
    EXPECT_EQ(idsOf(three.items), (std::vector<Uuid>{before[0], before[1], before[2], before[3], before[6]}));
    for (std::int64_t count : {std::int64_t{0}, std::int64_t{-1}}) {
        ClipboardHistory none = history;
        none.trim(count);
        EXPECT_EQ(idsOf(none.items), (std::vector<Uuid>{before[1], before[6]}));
    }
    ClipboardHistory all = history;
    all.trim(100);
    EXPECT_EQ(all, history);
}

TEST(ClipboardHistoryTest, PromotePinAndRemove) {
    ClipboardHistory history = mixedHistory(3);
    // Promoting 5 to date 35 puts it ahead of 3 at date 30 and raises its copy count by one.
    history.promote(itemID(5), Date::fromSeconds(35));
    EXPECT_EQ(idsOf(history.items), ids({1, 2, 5, 3, 4}));
    EXPECT_EQ(history.item(itemID(5))->copyCount, 2);
    history.promote(itemID(5), Date::fromSeconds(0));  // an earlier date is taken as well
    EXPECT_EQ(idsOf(history.items), ids({1, 2, 3, 4, 5}));

    // Pinning 4 (date 29) places it behind pinned 1 and 2. Unpinning 1 (date 50) then makes it the
    // newest unpinned item, just after the remaining pinned ones.
    history.setPinned(true, itemID(4));
    EXPECT_EQ(idsOf(history.items), ids({1, 2, 4, 3, 5}));
    history.setPinned(false, itemID(1));
    EXPECT_EQ(idsOf(history.items), ids({2, 4, 1, 3, 5}));

    const ClipboardHistory before = history;
    // Each mutator leaves the history untouched for an id it does not hold.
    history.promote(itemID(99), Date::fromSeconds(99));
    history.setPinned(true, itemID(99));
    history.remove(itemID(99));
    EXPECT_EQ(history, before);
    EXPECT_EQ(history.item(itemID(99)), std::nullopt);

    history.remove(itemID(1));
    EXPECT_EQ(idsOf(history.items), ids({2, 4, 3, 5}));
    history.clearUnpinned();
    EXPECT_EQ(idsOf(history.items), ids({2, 4}));
    history.clearAll();
    EXPECT_TRUE(history.items.empty());
}

TEST(ClipboardHistoryTest, TheCopyCountStopsAtItsLargestValue) {
    ClipboardHistory history({textItem(1, "a", 1)});
    history.items[0].copyCount = std::numeric_limits<std::int64_t>::max();
    // The merge stops the count at the int64 maximum instead of wrapping, but it still takes the
    // newer date.
    history.insert(textItem(2, "a", 2), 200);
    EXPECT_EQ(history.items[0].copyCount, std::numeric_limits<std::int64_t>::max());
    EXPECT_EQ(history.items[0].copiedAt, Date::fromSeconds(2));
}

TEST(ClipboardHistoryTest, MatchingFoldsCaseAndDiacriticsUnderTheLocale) {
    const ClipboardHistory history({
        textItem(1, "un caf\u00E9 noir", 5),
        textItem(2, "Stra\u00DFe", 4, false, "Maps"),
        imageItem(3, "A.png", 3),
        fileItem(4, "/tmp/Istanbul.txt", "Finder"),
        textItem(5, "  padded  ", 1),
    });
    struct Case {
        std::string query, locale;
        std::vector<Uuid> expected;
    };
    const Case cases[] = {
        {"  CAFE ", "en_US", ids({1})},
        {"strasse", "en_US", ids({2})},
        {"MAPS", "en_US", ids({2})},
        {"image", "en_US", ids({3})},
        {"file", "en_US", ids({4})},
        {"finder", "en_US", ids({4})},
        {"istanbul", "en_US", ids({4})},
        {"istanbul", "tr_TR", {}},
        {"\u0131stanbul", "tr_TR", ids({4})},
        {"padded", "en_US", ids({5})},
        {"A.png", "en_US", {}},  // an image's file name never takes part
        {"   ", "en_US", ids({1, 2, 3, 5, 4})},
        {"", "tr_TR", ids({1, 2, 3, 5, 4})},
        {"zzz", "en_US", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.query + " under " + c.locale);
        EXPECT_EQ(idsOf(history.matching(c.query, c.locale)), c.expected);
    }
    EXPECT_EQ(idsOf(history.matching("CAFE")), ids({1}));
}

TEST(ClipboardHistoryTest, MatchingToleratesBadText) {
    // Invalid UTF-8, an embedded NUL, leading combining marks and a multi-code-point flag must
    // neither throw nor stop a match. The length-taking std::string constructors keep the NUL
    // bytes.
    const ClipboardHistory history({
        textItem(1, "bad \xFF\xFE bytes", 5),
        textItem(2, std::string("nul\0inside", 10), 4),
        textItem(3, "\u0301\u0301 marks", 3),
        textItem(4, "\U0001F1EB\U0001F1F7 flag", 2),
    });
    EXPECT_EQ(idsOf(history.matching("bad \xFF")), ids({1}));
    EXPECT_EQ(idsOf(history.matching(std::string("l\0i", 3), "en_US")), ids({2}));
    EXPECT_EQ(idsOf(history.matching("\u0301marks", "en_US")), ids({3}));
    EXPECT_EQ(idsOf(history.matching("\U0001F1EB\U0001F1F7", "en_US")), ids({4}));
}

TEST(ClipboardHistoryTest, ReferencedImageFilesNameEachFileOnce) {
    const ClipboardHistory history(
        {imageItem(1, "A.png", 3, true), imageItem(2, "A.png", 2), imageItem(3, "B.tiff", 1), textItem(4, "A.jpeg")});
    // Two items share A.png, one of them pinned, and the file name appears once. The text item
    // that reads like a file name adds nothing.
    EXPECT_EQ(history.referencedImageFiles(), (std::set<std::string>{"A.png", "B.tiff"}));
}

TEST(ClipboardHistoryTest, JsonKeepsTheStoredOrder) {
    ClipboardHistory history;
    // Assigning items directly skips sorting, so the round trip shows that encoding and decoding
    // keep the stored order. Rebuilding through the constructor then sorts the ids to 2, 1.
    history.items = {textItem(1, "old", 1), textItem(2, "new", 2)};
    const std::string json = Json::encode(history, JsonOutput{});
    const ClipboardHistory read = Json::decode<ClipboardHistory>(json);
    EXPECT_EQ(read, history);
    EXPECT_EQ(idsOf(ClipboardHistory(read.items).items), ids({2, 1}));
    EXPECT_THROW((void)Json::decode<ClipboardHistory>(R"({"entries":[]})"), DecodeError);
    EXPECT_THROW((void)Json::decode<ClipboardHistory>(R"([])"), DecodeError);
}

// --- Image eviction

TEST(ClipboardHistoryTest, EvictsTheOldestUnpinnedImagesUntilWithinTheBudget) {
    // In history order: pinned P (5), then unpinned newest to oldest: A, B, C.
    const ClipboardHistory history({imageItem(1, "P.png", 50, true), imageItem(2, "A.png", 30), textItem(9, "text", 25),
                                    imageItem(3, "B.png", 20), fileItem(8, "/f"), imageItem(4, "C.png", 10)});
    struct Case {
        std::string name;
        std::map<std::string, std::int64_t> sizes;
        std::int64_t budget;
        std::vector<Uuid> expected;
    };
    // Sizes are looked up by image file name. With all three at 100, the unpinned total is 300.
    // Eviction goes oldest first, C then B then A, and stops once the total is within the budget:
    // at 150, removing C leaves 200 and removing B leaves 100.
    const std::map<std::string, std::int64_t> hundreds = {{"A.png", 100}, {"B.png", 100}, {"C.png", 100}};
    // An image missing from sizes counts 0 but is still returned when passed. Pinned P counts
    // toward the total yet is never returned, so a pinned overshoot returns every unpinned image.
    // Two int64 maximum sizes do not overflow, because removing C and B leaves one maximum, equal
    // to the budget. Text and file items are never returned.
    const Case cases[] = {
        {"three of 100 within 150", hundreds, 150, ids({4, 3})},
        {"exactly at the budget", hundreds, 300, {}},
        {"one byte over", hundreds, 299, ids({4})},
        {"an unknown size counts 0 and is still taken on the way",
         {{"A.png", 100}, {"B.png", 100}},
         50,
         ids({4, 3, 2})},
        {"pinned alone over the budget", {{"P.png", 1000}, {"A.png", 1}}, 10, ids({4, 3, 2})},
        {"pinned only counts", {{"P.png", 1000}}, 1000, {}},
        {"negative budget takes every unpinned image", {}, -1, ids({4, 3, 2})},
        {"huge sizes do not overflow",
         {{"A.png", std::numeric_limits<std::int64_t>::max()}, {"B.png", std::numeric_limits<std::int64_t>::max()}},
         std::numeric_limits<std::int64_t>::max(),
         ids({4, 3})},
        {"names that no item has do not count", {{"orphan.png", 1'000'000}}, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(history.imageItemsToEvict(c.sizes, c.budget), c.expected);
    }
}

TEST(ClipboardHistoryTest, OnlyPinnedImagesAreNeverEvicted) {
    const ClipboardHistory history(
        {imageItem(1, "P.png", 50, true), imageItem(2, "Q.png", 40, true), textItem(3, "t")});
    // Pinned images over the budget still yield an empty list, because nothing else can be
    // evicted.
    EXPECT_TRUE(history.imageItemsToEvict({{"P.png", 1'000}, {"Q.png", 1'000}}, 10).empty());
}

TEST(ClipboardHistoryTest, ItemsSharingAFileCountEachTime) {
    const ClipboardHistory history({imageItem(1, "A.png", 2), imageItem(2, "A.png", 1)});
    // Both items name A.png and each counts its 100, which gives 200. Evicting the older id 2
    // leaves 100, within 150.
    EXPECT_EQ(history.imageItemsToEvict({{"A.png", 100}}, 150), ids({2}));
}

}  // namespace
}  // namespace corvane
