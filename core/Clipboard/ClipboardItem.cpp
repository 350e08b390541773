/*
 * Implements the clipboard entry's per-case accessors, its display strings and its JSON form. Each
 * display string is built by visiting the payload variant with one lambda per case, so a new
 * Payload case will not compile until preview, searchableText and sizeLabel each handle it.
 * searchableText is rebuilt piece by piece by piecesOf in ClipboardSearchCache.cpp, so the two
 * must change together. JSON reading and writing go through the tagged-variant helpers, which call
 * the readPayload or writePayload overload matching the case's static type.
 */
#include "Clipboard/ClipboardItem.h"

#include <array>
#include <nlohmann/json.hpp>

#include "Foundation/Overloaded.h"
#include "Foundation/Path.h"
#include "Foundation/Text.h"

namespace corvane {

namespace {

using Payload = ClipboardItem::Payload;

// The text case keeps its string under the key "_0", the form the header documents for the "text"
// case.
void readPayload(const JsonReader& r, Payload::Text& c) { c.text = r.required<std::string>("_0"); }
void writePayload(JsonWriter& w, const Payload::Text& c) { w.field("_0", c.text); }

// All three image keys are read with required, so none of them is optional in stored data.
void readPayload(const JsonReader& r, Payload::Image& c) {
    c.file = r.required<std::string>("file");
    c.width = r.required<std::int64_t>("width");
    c.height = r.required<std::int64_t>("height");
}
void writePayload(JsonWriter& w, const Payload::Image& c) {
    w.field("file", c.file);
    w.field("width", c.width);
    w.field("height", c.height);
}

void readPayload(const JsonReader& r, Payload::File& c) { c.path = r.required<std::string>("path"); }
void writePayload(JsonWriter& w, const Payload::File& c) { w.field("path", c.path); }

// Shown instead of an empty line when a text holds nothing but white space.
constexpr std::string_view kWhiteSpacePreview = "(whitespace)";

// Shared by preview and sizeLabel, so both write width first, then the multiplication sign, then
// height, as in "1280×720".
std::string dimensions(const Payload::Image& image) {
    return std::to_string(image.width) + "\u00D7" + std::to_string(image.height);
}

}  // namespace

bool ClipboardItem::isImage() const { return std::holds_alternative<Payload::Image>(payload.value); }

bool ClipboardItem::isFile() const { return std::holds_alternative<Payload::File>(payload.value); }

// The accessors return a copy of their case's field and nullopt for the other two cases.
std::optional<std::string> ClipboardItem::text() const {
    if (const auto* c = std::get_if<Payload::Text>(&payload.value)) return c->text;
    return std::nullopt;
}

std::optional<std::string> ClipboardItem::imageFile() const {
    if (const auto* c = std::get_if<Payload::Image>(&payload.value)) return c->file;
    return std::nullopt;
}

std::optional<std::string> ClipboardItem::filePath() const {
    if (const auto* c = std::get_if<Payload::File>(&payload.value)) return c->path;
    return std::nullopt;
}

std::string ClipboardItem::preview() const {
    return std::visit(Overloaded{
                          [](const Payload::Text& c) {
                              // A text made only of spaces and newlines collapses to an empty line
                              // here and so previews as "(whitespace)".
                              std::string line = Text::collapseWhiteSpace(c.text);
                              return line.empty() ? std::string(kWhiteSpacePreview) : line;
                          },
                          [](const Payload::Image& c) { return "Image \u2014 " + dimensions(c); },
                          [](const Payload::File& c) { return Text::sanitized(Path::lastComponent(c.path)); },
                      },
                      payload.value);
}

std::string ClipboardItem::searchableText() const {
    std::string text = std::visit(Overloaded{
                                      [](const Payload::Text& c) { return c.text; },
                                      [](const Payload::Image&) { return std::string("image"); },
                                      [](const Payload::File& c) { return "file " + c.path; },
                                  },
                                  payload.value);
    // The application name follows one space, so a query may match it as well as the content.
    if (sourceAppName) {
        text += ' ';
        text += *sourceAppName;
    }
    return text;
}

// Texts are counted in user-perceived characters, not bytes: an "e" followed by a combining accent
// counts as 1 char. A file "report.PDF" is labelled "pdf".
std::string ClipboardItem::sizeLabel() const {
    return std::visit(Overloaded{
                          [](const Payload::Text& c) {
                              const std::size_t count = Text::graphemeCount(c.text);
                              return count == 1 ? std::string("1 char") : std::to_string(count) + " chars";
                          },
                          [](const Payload::Image& c) { return dimensions(c); },
                          [](const Payload::File& c) {
                              const std::optional<std::string> extension = Path::extension(c.path);
                              return extension ? Text::lowercased(*extension) : std::string("file");
                          },
                      },
                      payload.value);
}

// The kind is judged from the preview, so it sees the collapsed white space, and a text of only
// white space is judged as "(whitespace)".
ClipboardTextKind ClipboardItem::textKind() const {
    if (!std::holds_alternative<Payload::Text>(payload.value)) return ClipboardTextKind::prose;
    return ClipboardTextKinds::of(preview());
}

void fromJson(const JsonReader& r, ClipboardItem::Payload& out) {
    // The generic lambda lets overload resolution pick the readPayload for whichever case the tag
    // names.
    Json::readTaggedVariant(r, out.value, [](const JsonReader& payload, auto& c) { readPayload(payload, c); });
}

void toJson(JsonWriter& w, const ClipboardItem::Payload& value) {
    Json::writeTaggedVariant(w, value.value, [](JsonWriter& payload, const auto& c) { writePayload(payload, c); });
}

void fromJson(const JsonReader& r, ClipboardItem& out) {
    // Fields are read into a local item, and out is assigned only after every field has been read.
    ClipboardItem item;
    item.id = r.required<Uuid>("id");
    item.payload = r.required<ClipboardItem::Payload>("payload");
    item.fingerprint = r.required<std::string>("fingerprint");
    item.copiedAt = r.required<Date>("copiedAt");
    item.pinned = r.required<bool>("pinned");
    item.copyCount = r.required<std::int64_t>("copyCount");
    // The two source fields may be absent from stored data; every other field is required.
    item.sourceBundleID = r.optional<std::string>("sourceBundleID");
    item.sourceAppName = r.optional<std::string>("sourceAppName");
    out = std::move(item);
}

void toJson(JsonWriter& w, const ClipboardItem& value) {
    // The key names written here must stay the same as the ones fromJson reads above.
    w.emptyObject();
    w.field("id", value.id);
    w.field("payload", value.payload);
    w.field("fingerprint", value.fingerprint);
    w.field("copiedAt", value.copiedAt);
    w.field("pinned", value.pinned);
    w.field("copyCount", value.copyCount);
    w.field("sourceBundleID", value.sourceBundleID);
    w.field("sourceAppName", value.sourceAppName);
}

}  // namespace corvane
