/*
 * Checks that ClipboardSearchCache, which is given the history on each call, returns exactly what
 * ClipboardHistory::matching returns, across locales and after the history changes. The cache
 * holds one entry per history item, so its size follows insertions, removals and clearAll.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Clipboard/ClipboardSearchCache.h"
#include "Support/ClipboardItems.h"

namespace corvane {
namespace {

using testsupport::fileItem;
using testsupport::imageItem;
using testsupport::itemID;
using testsupport::textItem;

// Mixes text, image and file items with a pinned one, a text of combining marks alone and an app
// name, so each searchable-text form is covered.
ClipboardHistory sample() {
    return ClipboardHistory({textItem(1, "un caf\u00E9 noir", 5), textItem(2, "Istanbul", 4, false, "Maps"),
                             imageItem(3, "A.png", 3), fileItem(4, "/tmp/notes.txt", "Finder"),
                             textItem(5, "\u0301\u0301", 2), textItem(6, "  padded  ", 1, true)});
}

// Every query prefix of each word, under both locales, as a user types it.
void expectSameAsHistory(ClipboardSearchCache& cache, const ClipboardHistory& history) {
    for (const std::string locale : {"en_US", "tr_TR"}) {
        for (const std::string word :
             {"CAFE", "istanbul", "\u0131stanbul", "image", "file /tmp", "finder", "padded", " ", "zz"}) {
            // Prefixes are cut by bytes, so the dotless-i word yields a query that holds half a
            // UTF-8 sequence.
            for (std::size_t length = 0; length <= word.size(); ++length) {
                const std::string query = word.substr(0, length);
                SCOPED_TRACE(query + " under " + locale);
                EXPECT_EQ(cache.matching(history, query, locale), history.matching(query, locale));
            }
        }
    }
}

TEST(ClipboardSearchCacheTest, GivesWhatTheHistoryGives) {
    ClipboardSearchCache cache;
    const ClipboardHistory history = sample();
    expectSameAsHistory(cache, history);
    EXPECT_EQ(cache.size(), history.items.size());
    EXPECT_EQ(cache.matching(history, "cafe"), history.matching("cafe"));
}

TEST(ClipboardSearchCacheTest, FollowsChangesToTheHistory) {
    ClipboardSearchCache cache;
    ClipboardHistory history = sample();
    expectSameAsHistory(cache, history);

    // Insert, remove and re-pin change both which items exist and the order the cache must
    // reproduce.
    history.insert(textItem(7, "Caf\u00C9 au lait", 9), 200);
    history.remove(itemID(2));
    history.setPinned(true, itemID(4));
    expectSameAsHistory(cache, history);
    EXPECT_EQ(cache.size(), history.items.size());

    // The same id with other content, as a caller replacing an item in place would leave it.
    history.items[0].payload = ClipboardItem::Payload::Text{"istanbul"};
    // Only the app name changes here, under the same id, so the cache must not reuse a stale
    // searchable text.
    history.items[1].sourceAppName = "Cafe";
    history.items[2].sourceAppName.reset();
    expectSameAsHistory(cache, history);

    history.clearAll();
    EXPECT_TRUE(cache.matching(history, "cafe", "en_US").empty());
    EXPECT_EQ(cache.size(), 0u);
}

}  // namespace
}  // namespace corvane
