/*
 * Checks TrayDropKind on the type identifiers a drop offers. classify picks one kind by a fixed
 * priority over the whole list, not by offer order. isSupported and explanation say whether the
 * tray takes that kind and, if not, which sentence to show. watchedTypeIdentifiers must list the
 * registered types in a set order.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "Tray/TrayDropKind.h"

namespace corvane {
namespace {

// Compared verbatim against explanation, so any wording change there must be made here too.
const std::string kLinkSentence = "That's a link with no image behind it. Drag the picture itself, or save it first.";
const std::string kTextSentence = "That's text, not a file. The tray holds files.";

struct ClassifyCase {
    const char* name;
    std::vector<std::string> identifiers;
    TrayDropKind kind;
};

// Priority is files, then image, then link, then text, then unknown, wherever each sits in the
// list. Any identifier ending in ".webp" counts as an image, but the match is case-sensitive. HTML
// and RTF count as text, and PDF counts as unknown. Unknown carries the first identifier, or
// "That" when nothing is offered. Identifiers are matched exactly, with no case folding or
// trimming.
TEST(TrayDropKindTest, ClassifiesByTheFirstKindFoundAnywhereInTheList) {
    const ClassifyCase cases[] = {
        {"a file URL", {"public.file-url"}, TrayDropKind::Files{}},
        {"files beat text offered first", {"public.utf8-plain-text", "public.file-url"}, TrayDropKind::Files{}},
        {"files beat text offered after", {"public.file-url", "public.utf8-plain-text"}, TrayDropKind::Files{}},
        {"files beat an image", {"public.png", "public.file-url"}, TrayDropKind::Files{}},
        {"an image beats a link", {"public.url", "public.png"}, TrayDropKind::ImageData{}},
        {"a link beats HTML", {"public.url", "public.html"}, TrayDropKind::WebLink{}},
        {"a link name", {"public.url-name"}, TrayDropKind::WebLink{}},
        {"a link beats text offered first", {"public.utf8-plain-text", "public.url"}, TrayDropKind::WebLink{}},
        {"a generic image", {"public.image"}, TrayDropKind::ImageData{}},
        {"JPEG", {"public.jpeg"}, TrayDropKind::ImageData{}},
        {"TIFF", {"public.tiff"}, TrayDropKind::ImageData{}},
        {"HEIC", {"public.heic"}, TrayDropKind::ImageData{}},
        {"GIF", {"com.compuserve.gif"}, TrayDropKind::ImageData{}},
        {"WebP by its own name", {"org.webmproject.webp"}, TrayDropKind::ImageData{}},
        {"WebP of another vendor", {"com.example.webp"}, TrayDropKind::ImageData{}},
        {"WebP after an unknown type", {"com.example.thing", "public.webp"}, TrayDropKind::ImageData{}},
        {"WebP suffix is case-sensitive", {"com.example.WEBP"}, TrayDropKind::Unknown{"com.example.WEBP"}},
        {"nothing offered", {}, TrayDropKind::Unknown{"That"}},
        {"plain text", {"public.utf8-plain-text"}, TrayDropKind::Text{}},
        {"RTF, although watched", {"public.rtf"}, TrayDropKind::Text{}},
        {"HTML", {"public.html"}, TrayDropKind::Text{}},
        {"the old string type", {"NSStringPboardType"}, TrayDropKind::Text{}},
        {"text after an unknown type", {"com.example.thing", "public.text"}, TrayDropKind::Text{}},
        {"PDF data is no file", {"com.adobe.pdf"}, TrayDropKind::Unknown{"com.adobe.pdf"}},
        {"the first of several unknown types",
         {"com.example.a", "com.example.b"},
         TrayDropKind::Unknown{"com.example.a"}},
        {"identifiers match exactly", {"Public.File-URL", " public.png"}, TrayDropKind::Unknown{"Public.File-URL"}},
        {"an empty identifier", {""}, TrayDropKind::Unknown{""}},
    };
    // SCOPED_TRACE adds the case name to any failing expectation in this iteration.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(TrayDropKind::classify(c.identifiers), c.kind);
    }
}

// Files and ImageData are supported and have no explanation; every other kind gives a sentence.
// Unknown puts its identifier first in the sentence, e.g. "com.adobe.pdf isn't a file, so the tray
// can't hold it."
TEST(TrayDropKindTest, OnlyFilesAndImageDataAreTakenAndTheRestAreExplained) {
    struct Case {
        TrayDropKind kind;
        bool supported;
        // nullopt exactly when the kind is supported.
        std::optional<std::string> explanation;
    };
    const Case cases[] = {
        {TrayDropKind::Files{}, true, std::nullopt},
        {TrayDropKind::ImageData{}, true, std::nullopt},
        {TrayDropKind::WebLink{}, false, kLinkSentence},
        {TrayDropKind::Text{}, false, kTextSentence},
        {TrayDropKind::Unknown{"That"}, false, "That isn't a file, so the tray can't hold it."},
        {TrayDropKind::Unknown{"com.adobe.pdf"}, false, "com.adobe.pdf isn't a file, so the tray can't hold it."},
        // An empty identifier still makes a sentence, and bytes that are no UTF-8 are shown as U+FFFD.
        {TrayDropKind::Unknown{""}, false, "That isn't a file, so the tray can't hold it."},
        {TrayDropKind::Unknown{"com.x\xff"}, false, "com.x\xEF\xBF\xBD isn't a file, so the tray can't hold it."},
    };
    for (const auto& c : cases) {
        // The rows have no name, so each is traced by its sentence, or by "supported" when it has
        // none.
        SCOPED_TRACE(c.explanation.value_or("supported"));
        EXPECT_EQ(c.kind.isSupported(), c.supported);
        EXPECT_EQ(c.kind.explanation(), c.explanation);
    }
}

// Runs classify and explanation together: an empty list becomes Unknown "That". RTF gets the text
// sentence even though it is a watched type.
TEST(TrayDropKindTest, EmptyDragIsExplainedAsThat) {
    EXPECT_EQ(TrayDropKind::classify({}).explanation(), "That isn't a file, so the tray can't hold it.");
    EXPECT_EQ(TrayDropKind::classify({"public.rtf"}).explanation(), kTextSentence);
}

// Compared element by element, so reordering the registration list fails this test even with the
// same members.
TEST(TrayDropKindTest, WatchedTypesInRegistrationOrder) {
    const std::vector<std::string> expected = {
        "public.file-url", "public.url",  "public.png", "public.tiff",
        "com.adobe.pdf",   "public.html", "public.rtf", "public.utf8-plain-text"};
    // Copying through begin and end lets the check work whatever container watchedTypeIdentifiers
    // is.
    EXPECT_EQ(std::vector<std::string>(TrayDropKind::watchedTypeIdentifiers.begin(),
                                       TrayDropKind::watchedTypeIdentifiers.end()),
              expected);
}

}  // namespace
}  // namespace corvane
