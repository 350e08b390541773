/*
 * Maps each clipboard filter to its raw value, label, symbol name and empty-list message, and
 * decides which items a filter shows. Text and links divide the text items by their text kind, so
 * every text item falls under exactly one of the two. Images and files defer to the item's own
 * tests.
 */
#include "Clipboard/ClipboardFilter.h"

namespace corvane {

std::string_view toString(ClipboardFilter filter) { return kClipboardFilterRawValues.toString(filter); }

template <>
std::optional<ClipboardFilter> fromString<ClipboardFilter>(std::string_view rawValue) {
    return kClipboardFilterRawValues.fromString(rawValue);
}

namespace ClipboardFilters {

std::string_view label(ClipboardFilter filter) {
    switch (filter) {
        case ClipboardFilter::all: return "All";
        case ClipboardFilter::text: return "Text";
        case ClipboardFilter::links: return "Links";
        case ClipboardFilter::images: return "Images";
        case ClipboardFilter::files: return "Files";
    }
    // Each fallback after a switch is reached only for a value outside the five enumerators, and
    // repeats the answer for `all`.
    return "All";
}

std::string_view symbol(ClipboardFilter filter) {
    switch (filter) {
        case ClipboardFilter::all: return "square.grid.2x2";
        case ClipboardFilter::text: return "text.alignleft";
        case ClipboardFilter::links: return "link";
        case ClipboardFilter::images: return "photo";
        case ClipboardFilter::files: return "doc";
    }
    return "square.grid.2x2";
}

std::string_view emptyMessage(ClipboardFilter filter) {
    switch (filter) {
        case ClipboardFilter::all: return "Copy something and it lands here.";
        case ClipboardFilter::text: return "No text copied yet.";
        case ClipboardFilter::links: return "No links copied yet.";
        case ClipboardFilter::images: return "No images copied yet.";
        case ClipboardFilter::files: return "No files copied yet.";
    }
    return "Copy something and it lands here.";
}

bool matches(ClipboardFilter filter, const ClipboardItem& item) {
    // The payload is checked first, so textKind is consulted only for text items.
    const bool isText = std::holds_alternative<ClipboardItem::Payload::Text>(item.payload.value);
    switch (filter) {
        case ClipboardFilter::all: return true;
        // Any text kind other than link, such as code or prose, counts as text.
        case ClipboardFilter::text: return isText && item.textKind() != ClipboardTextKind::link;
        case ClipboardFilter::links: return isText && item.textKind() == ClipboardTextKind::link;
        case ClipboardFilter::images: return item.isImage();
        case ClipboardFilter::files: return item.isFile();
    }
    return false;
}

}  // namespace ClipboardFilters
}  // namespace corvane
