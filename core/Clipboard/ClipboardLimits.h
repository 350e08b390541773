// How large a copied text or image may be to enter the clipboard history, and a byte count
// worded for the user. Image eviction is ClipboardHistory::imageItemsToEvict.
#pragma once

#include <cstdint>
#include <string>

namespace corvane::ClipboardLimits {

inline constexpr std::int64_t maximumTextBytes = 262'144;          // 256 KiB
inline constexpr std::int64_t maximumImageBytes = 16'777'216;      // 16 MiB
inline constexpr std::int64_t imageDirectoryBudget = 262'144'000;  // 250 MiB for all images

// Inclusive limits; zero and negative counts are accepted.
bool acceptsText(std::int64_t byteCount);
bool acceptsImage(std::int64_t byteCount);

// A byte count in decimal units with at most one fraction digit, rounded half up, a ".0"
// left out: "0 bytes", "1 byte", "999 bytes", "1 KB", "1.5 KB", "262.1 KB", "16.8 MB",
// "262.1 MB", "1.2 GB"; gigabytes are the largest unit. A count that rounds up to 1,000 of
// a unit is written in the next ("999,950 bytes" is "1 MB"). Negative counts take a "-".
std::string describe(std::int64_t bytes);

}  // namespace corvane::ClipboardLimits
