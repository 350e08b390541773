// Clipboard items for the tests, made by hand with readable ids.
#pragma once

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>

#include "Clipboard/ClipboardItem.h"
#include "Foundation/Date.h"
#include "Foundation/Uuid.h"

namespace corvane {

// Test failures show ids as text.
inline void PrintTo(const Uuid& id, std::ostream* out) { *out << id.uuidString(); }

}  // namespace corvane

namespace corvane::testsupport {

// A fixed id whose last byte is `n`, so lists of items read in order.
inline Uuid itemID(std::uint8_t n) {
    Uuid id;
    id.bytes[6] = 0x40;
    id.bytes[8] = 0x80;
    id.bytes[15] = n;
    return id;
}

inline ClipboardItem textItem(std::uint8_t n, std::string text, double copiedAtSeconds = 0, bool pinned = false,
                              std::optional<std::string> appName = std::nullopt) {
    return ClipboardItem{itemID(n),    ClipboardItem::Payload::Text{text},
                         text,         Date::fromSeconds(copiedAtSeconds),
                         pinned,       1,
                         std::nullopt, std::move(appName)};
}

inline ClipboardItem imageItem(std::uint8_t n, std::string file, double copiedAtSeconds = 0, bool pinned = false,
                               std::int64_t width = 10, std::int64_t height = 20) {
    return ClipboardItem{itemID(n),       ClipboardItem::Payload::Image{file, width, height},
                         "image:" + file, Date::fromSeconds(copiedAtSeconds),
                         pinned,          1,
                         std::nullopt,    std::nullopt};
}

inline ClipboardItem fileItem(std::uint8_t n, std::string path, std::optional<std::string> appName = std::nullopt) {
    return ClipboardItem{
        itemID(n),         ClipboardItem::Payload::File{path}, "file:" + path, Date{}, false, 1, std::nullopt,
        std::move(appName)};
}

// The item as copied from the application named `appName`.
inline ClipboardItem fromApp(ClipboardItem item, std::string appName) {
    item.sourceAppName = std::move(appName);
    return item;
}

}  // namespace corvane::testsupport
