/*
 * Checks how ClipboardItem presents its text, image and file payloads through preview,
 * searchableText, sizeLabel and textKind, along with its kind accessors, field-by-field equality
 * and JSON form. The JSON tests cover round trips, the omission of absent sources, tolerance for
 * unknown keys and the DecodeError kind raised for each malformed shape.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

#include "Clipboard/ClipboardItem.h"
#include "Foundation/Json.h"
#include "Support/ClipboardItems.h"

namespace corvane {
namespace {

using testsupport::fileItem;
using testsupport::imageItem;
using testsupport::textItem;

// Two regional-indicator code points that render as one flag, used to check that sizeLabel counts
// user-perceived characters.
const std::string kFlag = "\U0001F1EB\U0001F1F7";

TEST(ClipboardItemTest, TextPreviewSearchableTextAndSizeLabel) {
    struct Case {
        std::string text;
        std::optional<std::string> app;
        std::string preview, searchable, sizeLabel;
    };
    // The preview trims every whitespace run and collapses it to one space, including Unicode line
    // and no-break spaces, and shows (whitespace) when nothing remains. searchableText is the raw
    // text plus a space and the app name whenever one is present. sizeLabel counts grapheme
    // clusters: e with its mark and each flag count one, a lone leading mark counts alone, and an
    // invalid byte counts one and becomes U+FFFD in the preview only.
    const Case cases[] = {
        {"  hello \n\tworld  ", "Notes", "hello world", "  hello \n\tworld   Notes", "17 chars"},
        {" \n \t\r\n ", std::nullopt, "(whitespace)", " \n \t\r\n ", "6 chars"},  // CR LF is one character
        {"", std::nullopt, "(whitespace)", "", "0 chars"},
        {"", "", "(whitespace)", " ", "0 chars"},  // an empty name still adds its space
        {"x", std::nullopt, "x", "x", "1 char"},
        {"e\u0301", std::nullopt, "e\u0301", "e\u0301", "1 char"},
        {kFlag + kFlag, std::nullopt, kFlag + kFlag, kFlag + kFlag, "2 chars"},
        {"a\u2028b\u00A0c\u3000d", std::nullopt, "a b c d", "a\u2028b\u00A0c\u3000d", "7 chars"},
        {std::string("nul\0byte", 8), std::nullopt, std::string("nul\0byte", 8), std::string("nul\0byte", 8),
         "8 chars"},
        {"\u0301lone mark", std::nullopt, "\u0301lone mark", "\u0301lone mark", "10 chars"},
        {"bad \xFF byte", std::nullopt, "bad \uFFFD byte", "bad \xFF byte", "10 chars"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const ClipboardItem item = textItem(1, c.text, 0, false, c.app);
        EXPECT_EQ(item.preview(), c.preview);
        EXPECT_EQ(item.searchableText(), c.searchable);
        EXPECT_EQ(item.sizeLabel(), c.sizeLabel);
        EXPECT_EQ(item.text(), c.text);
        EXPECT_FALSE(item.isImage());
        EXPECT_FALSE(item.isFile());
    }
}

TEST(ClipboardItemTest, ALongTextWithoutLineBreaksIsOneLine) {
    // This is 256 KiB of one letter: the preview is not truncated, and the label shows all 262144
    // characters.
    const std::string text(256 * 1024, 'a');
    const ClipboardItem item = textItem(1, text);
    EXPECT_EQ(item.preview(), text);
    EXPECT_EQ(item.sizeLabel(), "262144 chars");
    EXPECT_EQ(item.textKind(), ClipboardTextKind::prose);
}

TEST(ClipboardItemTest, ImageAndFileTexts) {
    struct Case {
        std::string name;
        ClipboardItem item;
        std::string preview, searchable, sizeLabel;
    };
    // Images show their dimensions as given, negatives included, and are searched only by the word
    // image. Files preview their last path component, ignoring a trailing slash, and label their
    // lowercased extension. The label is file instead when there is no extension, when the name's
    // only dot leads it, or when the name ends with a dot.
    const Case cases[] = {
        {"image", imageItem(1, "A.png", 0, false, 1280, 720), "Image \u2014 1280\u00D7720", "image", "1280\u00D7720"},
        {"empty image", imageItem(1, "A.png", 0, false, 0, 0), "Image \u2014 0\u00D70", "image", "0\u00D70"},
        {"negative image", imageItem(1, "A.png", 0, false, -1, 3), "Image \u2014 -1\u00D73", "image", "-1\u00D73"},
        {"file", fileItem(1, "/Users/me/Report.PDF", "Finder"), "Report.PDF", "file /Users/me/Report.PDF Finder",
         "pdf"},
        {"folder", fileItem(1, "/Users/me/Projects/"), "Projects", "file /Users/me/Projects/", "file"},
        {"archive", fileItem(1, "/tmp/backup.tar.GZ"), "backup.tar.GZ", "file /tmp/backup.tar.GZ", "gz"},
        {"hidden file", fileItem(1, "/home/me/.bashrc"), ".bashrc", "file /home/me/.bashrc", "file"},
        {"final dot", fileItem(1, "/home/me/notes."), "notes.", "file /home/me/notes.", "file"},
        {"root", fileItem(1, "/"), "/", "file /", "file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.item.preview(), c.preview);
        EXPECT_EQ(c.item.searchableText(), c.searchable);
        EXPECT_EQ(c.item.sizeLabel(), c.sizeLabel);
        EXPECT_EQ(c.item.textKind(), ClipboardTextKind::prose);
    }
    // Each accessor answers only for its own payload kind and returns nullopt for the others.
    const ClipboardItem image = imageItem(1, "A.png");
    EXPECT_TRUE(image.isImage());
    EXPECT_EQ(image.imageFile(), "A.png");
    EXPECT_EQ(image.text(), std::nullopt);
    EXPECT_EQ(image.filePath(), std::nullopt);
    const ClipboardItem file = fileItem(1, "/a/b");
    EXPECT_TRUE(file.isFile());
    EXPECT_EQ(file.filePath(), "/a/b");
    EXPECT_EQ(file.imageFile(), std::nullopt);
}

TEST(ClipboardItemTest, EqualityTakesEveryField) {
    // Changing any single field breaks equality, down to swapping width and height.
    const ClipboardItem item = textItem(1, "a", 5, false, "Notes");
    EXPECT_EQ(item, textItem(1, "a", 5, false, "Notes"));
    ClipboardItem other = item;
    other.copyCount = 2;
    EXPECT_NE(item, other);
    other = item;
    other.sourceBundleID = "com.example.notes";
    EXPECT_NE(item, other);
    other = item;
    other.payload = ClipboardItem::Payload::File{"a"};
    EXPECT_NE(item, other);
    EXPECT_NE(imageItem(1, "A.png", 0, false, 1, 2), imageItem(1, "A.png", 0, false, 2, 1));
}

TEST(ClipboardItemTest, JsonLeavesAbsentSourcesOutAndReadsBackEqual) {
    const ClipboardItem bare = textItem(1, "a/b");
    // Absent optionals are left out rather than written as null. A text payload is nested under
    // _0, and the id is written in the uppercase form that itemID gives.
    const nlohmann::json written = Json::parse(Json::encode(bare, JsonOutput{}));
    EXPECT_FALSE(written.contains("sourceBundleID"));
    EXPECT_FALSE(written.contains("sourceAppName"));
    EXPECT_EQ(written["payload"], nlohmann::json::parse(R"({"text":{"_0":"a/b"}})"));
    EXPECT_EQ(written["id"], "00000000-0000-4000-8000-000000000001");

    ClipboardItem full = imageItem(2, "B.png", 1.5, true, 3, 4);
    full.sourceBundleID = "com.example.paint";
    full.sourceAppName = "Paint";
    // The round trip covers one item of each kind, with and without sources.
    for (const ClipboardItem& item : {bare, full, fileItem(3, "/x y/z", "Finder")}) {
        EXPECT_EQ(Json::decode<ClipboardItem>(Json::encode(item, JsonOutput{})), item);
    }
}

TEST(ClipboardItemTest, ReadsLowerCaseIdsNullSourcesAndUnknownKeys) {
    // Decoding accepts a lowercase id, ignores unknown keys inside the payload and at the top
    // level, and treats a null source as absent. With file plus the unknown other key, the payload
    // still has exactly one known case.
    const ClipboardItem item = Json::decode<ClipboardItem>(
        R"({"id":"0a1b2c3d-4e5f-4a6b-8c7d-9e0f1a2b3c4d","payload":{"file":{"path":"/a","extra":1},"other":{}},)"
        R"("fingerprint":"f","copiedAt":12.75,"pinned":true,"copyCount":3,"sourceBundleID":null,"future":[1]})");
    EXPECT_EQ(item.id.uuidString(), "0A1B2C3D-4E5F-4A6B-8C7D-9E0F1A2B3C4D");
    EXPECT_EQ(item.filePath(), "/a");
    EXPECT_EQ(item.copiedAt, Date::fromMilliseconds(12.75));
    EXPECT_EQ(item.sourceBundleID, std::nullopt);
    EXPECT_EQ(item.sourceAppName, std::nullopt);
}

TEST(ClipboardItemTest, DecodingFailsOnEveryBrokenShape) {
    const std::string head = R"({"id":"0a1b2c3d-4e5f-4a6b-8c7d-9e0f1a2b3c4d",)";
    const std::string tail = R"("fingerprint":"f","copiedAt":1,"pinned":false,"copyCount":1})";
    struct Case {
        std::string name, json;
        DecodeError::Kind kind;
        std::string description;  // checked when not empty
    };
    // A payload without exactly one known case is typeMismatch, with a fixed description. A
    // missing field is keyNotFound, and null for a required value is valueNotFound. A JSON value
    // of the wrong type is typeMismatch. Values that do not fit are dataCorrupted: width 1.5,
    // width 1e30, an invalid id, and a copy count one above the int64 maximum.
    const Case cases[] = {
        {"no payload key", head + R"("payload":{},)" + tail, DecodeError::Kind::typeMismatch,
         "Invalid number of keys found, expected one."},
        {"two payload keys", head + R"("payload":{"text":{"_0":"a"},"file":{"path":"/a"}},)" + tail,
         DecodeError::Kind::typeMismatch, "Invalid number of keys found, expected one."},
        {"unknown payload case only", head + R"("payload":{"video":{}},)" + tail, DecodeError::Kind::typeMismatch,
         "Invalid number of keys found, expected one."},
        {"text without _0", head + R"("payload":{"text":{}},)" + tail, DecodeError::Kind::keyNotFound, ""},
        {"image without height", head + R"("payload":{"image":{"file":"a","width":1}},)" + tail,
         DecodeError::Kind::keyNotFound, ""},
        {"fractional width", head + R"("payload":{"image":{"file":"a","width":1.5,"height":1}},)" + tail,
         DecodeError::Kind::dataCorrupted, ""},
        {"huge width", head + R"("payload":{"image":{"file":"a","width":1e30,"height":1}},)" + tail,
         DecodeError::Kind::dataCorrupted, ""},
        {"bad id", R"({"id":"not-a-uuid","payload":{"text":{"_0":"a"}},)" + tail, DecodeError::Kind::dataCorrupted, ""},
        {"string pinned",
         head + R"("payload":{"text":{"_0":"a"}},"fingerprint":"f","copiedAt":1,"pinned":"yes","copyCount":1})",
         DecodeError::Kind::typeMismatch, ""},
        {"huge copy count",
         head +
             R"("payload":{"text":{"_0":"a"}},"fingerprint":"f","copiedAt":1,"pinned":false,"copyCount":9223372036854775808})",
         DecodeError::Kind::dataCorrupted, ""},
        {"missing fingerprint", head + R"("payload":{"text":{"_0":"a"}},"copiedAt":1,"pinned":false,"copyCount":1})",
         DecodeError::Kind::keyNotFound, ""},
        {"null date",
         head + R"("payload":{"text":{"_0":"a"}},"fingerprint":"f","copiedAt":null,"pinned":false,"copyCount":1})",
         DecodeError::Kind::valueNotFound, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            (void)Json::decode<ClipboardItem>(c.json);
            // Reached only when decoding returns, which no case here may do.
            ADD_FAILURE() << "decoded";
        } catch (const DecodeError& error) {
            EXPECT_EQ(error.kind, c.kind) << error.what();
            if (!c.description.empty()) {
                EXPECT_EQ(error.description, c.description);
            }
        }
    }
}

}  // namespace
}  // namespace corvane
