/*
 * Decides whether a copied text or image is small enough to keep, and words a byte count in
 * decimal units for the user.
 */
#include "Clipboard/ClipboardLimits.h"

#include <array>
#include <string_view>

namespace corvane::ClipboardLimits {

// Both limits include their bound, so exactly 262,144 bytes of text is accepted.
bool acceptsText(std::int64_t byteCount) { return byteCount <= maximumTextBytes; }

bool acceptsImage(std::int64_t byteCount) { return byteCount <= maximumImageBytes; }

std::string describe(std::int64_t bytes) {
    std::string text = bytes < 0 ? "-" : "";
    // The magnitude of the smallest 64-bit value does not fit its own type.
    const std::uint64_t magnitude =
        bytes < 0 ? 0 - static_cast<std::uint64_t>(bytes) : static_cast<std::uint64_t>(bytes);
    // Counts below 1,000 are written whole; only exactly 1 takes the singular "byte".
    if (magnitude < 1000) {
        text.append(std::to_string(magnitude));
        text.append(magnitude == 1 ? " byte" : " bytes");
        return text;
    }

    struct Unit {
        std::uint64_t size;
        std::string_view name;
    };
    constexpr std::array<Unit, 3> units = {{{1'000, "KB"}, {1'000'000, "MB"}, {1'000'000'000, "GB"}}};
    std::size_t index = 0;
    std::uint64_t tenths = 0;
    // Tries KB, then MB, then GB, keeping the first unit whose rounded value stays under 1,000.0;
    // GB is used whatever the size.
    for (;; ++index) {
        const std::uint64_t size = units[index].size;
        // Tenths of the unit, rounded half up, without forming magnitude * 10.
        tenths = magnitude / size * 10 + (magnitude % size * 10 + size / 2) / size;
        if (tenths < 10'000 || index + 1 == units.size()) break;
    }
    text.append(std::to_string(tenths / 10));
    // A zero tenth is left out, so 16,000 tenths prints "1600"? No: that case moves to the next
    // unit; 10 tenths prints "1", not "1.0".
    if (tenths % 10 != 0) {
        text.push_back('.');
        text.append(std::to_string(tenths % 10));
    }
    text.push_back(' ');
    text.append(units[index].name);
    return text;
}

}  // namespace corvane::ClipboardLimits
