// One remembered clipboard entry: a copied text, an image the store saved as a file, or a
// reference to a file on disk, with when it was copied, how often, whether the user pinned it
// and which application it came from; its one-line preview, searchable text and size caption.
#pragma once

#include <concepts>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>

#include "Clipboard/ClipboardTextKind.h"
#include "Foundation/Date.h"
#include "Foundation/Json.h"
#include "Foundation/Uuid.h"

namespace corvane {

// The cases of ClipboardItem::Payload; use them through the Payload aliases.
namespace ClipboardPayloadCase {

struct Text {
    static constexpr std::string_view caseName = "text";
    std::string text{};  // stored whole
    bool operator==(const Text&) const = default;
};
struct Image {
    static constexpr std::string_view caseName = "image";
    std::string file{};  // the bare file name in the store's image folder, not a path
    std::int64_t width = 0;
    std::int64_t height = 0;
    bool operator==(const Image&) const = default;
};
struct File {
    static constexpr std::string_view caseName = "file";
    std::string path{};
    bool operator==(const File&) const = default;
};

}  // namespace ClipboardPayloadCase

struct ClipboardItem {
    // What was copied, written in JSON under its case name: {"text": {"_0": ...}},
    // {"image": {"file", "width", "height"}} or {"file": {"path": ...}}.
    struct Payload {
        using Text = ClipboardPayloadCase::Text;
        using Image = ClipboardPayloadCase::Image;
        using File = ClipboardPayloadCase::File;
        using Value = std::variant<Text, Image, File>;
        Value value;

        Payload() = default;
        template <class Case>
        requires std::constructible_from<Value, Case&&> &&
            (!std::same_as<std::remove_cvref_t<Case>, Payload>)Payload(Case&& c)
            : value(std::forward<Case>(c)) {}  // NOLINT(google-explicit-constructor)

        bool operator==(const Payload&) const = default;
    };

    Uuid id{};
    Payload payload{};
    std::string fingerprint{};  // content key from the application; equal keys are merged
    Date copiedAt{};            // when the content was last copied
    bool pinned = false;
    std::int64_t copyCount = 0;
    std::optional<std::string> sourceBundleID{};
    std::optional<std::string> sourceAppName{};  // takes part in searching

    bool operator==(const ClipboardItem&) const = default;

    bool isImage() const;
    bool isFile() const;
    std::optional<std::string> text() const;       // the text of a text item
    std::optional<std::string> imageFile() const;  // the file name of an image item
    std::optional<std::string> filePath() const;   // the path of a file item

    // One line: a text with every run of white space as one space ("(whitespace)" when nothing
    // else is left), "Image — 1280×720", or a file's last path component.
    std::string preview() const;
    // What searches look at: the stored text, "image", or "file" and the path, each followed by
    // the source application's name when there is one, joined with one space.
    std::string searchableText() const;
    // "1 char" / "42 chars" (user-perceived characters), "1280×720", or a file's lower-cased
    // extension ("file" when it has none).
    std::string sizeLabel() const;
    // The kind of a text item's preview; prose for images and files.
    ClipboardTextKind textKind() const;
};

void fromJson(const JsonReader& r, ClipboardItem::Payload& out);
void toJson(JsonWriter& w, const ClipboardItem::Payload& value);
void fromJson(const JsonReader& r, ClipboardItem& out);
void toJson(JsonWriter& w, const ClipboardItem& value);

}  // namespace corvane
