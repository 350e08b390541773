/*
 * Checks the ClipboardFilter cases: their order in kAllClipboardFilters, their raw strings,
 * labels, symbol names and empty-list messages, their JSON form as a bare string, and which item
 * kinds each filter admits. The raw string is the only spelling that string parsing and JSON
 * decoding accept.
 */
#include <gtest/gtest.h>

#include <string>

#include "Clipboard/ClipboardFilter.h"
#include "Foundation/Json.h"
#include "Support/ClipboardItems.h"

namespace corvane {
namespace {

using testsupport::fileItem;
using testsupport::imageItem;
using testsupport::textItem;

TEST(ClipboardFilterTest, EachFilterHasItsTexts) {
    struct Case {
        ClipboardFilter filter;
        std::string raw, label, symbol, empty;
    };
    const Case cases[] = {
        {ClipboardFilter::all, "all", "All", "square.grid.2x2", "Copy something and it lands here."},
        {ClipboardFilter::text, "text", "Text", "text.alignleft", "No text copied yet."},
        {ClipboardFilter::links, "links", "Links", "link", "No links copied yet."},
        {ClipboardFilter::images, "images", "Images", "photo", "No images copied yet."},
        {ClipboardFilter::files, "files", "Files", "doc", "No files copied yet."},
    };
    // The table is indexed in step with kAllClipboardFilters, so a new or reordered filter must be
    // mirrored here.
    ASSERT_EQ(std::size(cases), kAllClipboardFilters.size());
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.raw);
        EXPECT_EQ(kAllClipboardFilters[i], c.filter);
        EXPECT_EQ(toString(c.filter), c.raw);
        EXPECT_EQ(fromString<ClipboardFilter>(c.raw), c.filter);
        EXPECT_EQ(ClipboardFilters::label(c.filter), c.label);
        EXPECT_EQ(ClipboardFilters::symbol(c.filter), c.symbol);
        EXPECT_EQ(ClipboardFilters::emptyMessage(c.filter), c.empty);
        EXPECT_EQ(Json::encode(c.filter, JsonOutput{}), "\"" + c.raw + "\"");
        EXPECT_EQ(Json::decode<ClipboardFilter>("\"" + c.raw + "\""), c.filter);
    }
    // Parsing compares with letter case, so the label All is not a raw string. JSON decoding
    // reports such a mismatch by throwing DecodeError rather than by returning an empty optional.
    EXPECT_EQ(fromString<ClipboardFilter>("All"), std::nullopt);
    EXPECT_THROW((void)Json::decode<ClipboardFilter>("\"Links\""), DecodeError);
}

TEST(ClipboardFilterTest, MatchesItemsByKind) {
    struct Case {
        std::string name;
        ClipboardItem item;
        bool all, text, links, images, files;
    };
    // A text item counts as a link only when it is a URL once the surrounding blank lines are
    // trimmed. A file item whose path is a URL still matches only files, and every item matches
    // all.
    const Case cases[] = {
        {"prose", textItem(1, "Hello there"), true, true, false, false, false},
        {"code", textItem(1, "git status"), true, true, false, false, false},
        {"link", textItem(1, "https://example.com"), true, false, true, false, false},
        {"link on its own line between blank lines", textItem(1, "\n\nhttps://example.com\n\n"), true, false, true,
         false, false},
        {"image", imageItem(1, "A.png"), true, false, false, true, false},
        {"file", fileItem(1, "https://example.com"), true, false, false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each row checks all five filters, so a kind that also leaks into a second filter fails.
        EXPECT_EQ(ClipboardFilters::matches(ClipboardFilter::all, c.item), c.all);
        EXPECT_EQ(ClipboardFilters::matches(ClipboardFilter::text, c.item), c.text);
        EXPECT_EQ(ClipboardFilters::matches(ClipboardFilter::links, c.item), c.links);
        EXPECT_EQ(ClipboardFilters::matches(ClipboardFilter::images, c.item), c.images);
        EXPECT_EQ(ClipboardFilters::matches(ClipboardFilter::files, c.item), c.files);
    }
}

}  // namespace
}  // namespace corvane
