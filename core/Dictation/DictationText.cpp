/*
 * Implements the delivery steps: prepared collapses white space through Text, and chunked walks
 * Unicode scalars, counting UTF-16 code units, to cut the text into typed chunks.
 */
#include "Dictation/DictationText.h"

#include <algorithm>

#include "Foundation/Text.h"

namespace corvane::DictationText {

std::optional<std::string> prepared(std::string_view text) {
    std::string joined = Text::collapseBlanksAndNewlines(text);
    if (joined.empty()) return std::nullopt;
    return joined;
}

std::vector<std::string> chunked(std::string_view text, int limit) {
    std::vector<std::string> chunks;
    if (text.empty()) return chunks;
    // A limit under 2 is raised to 2, so a scalar needing a surrogate pair always fits in a chunk.
    const int effectiveLimit = std::max(limit, 2);
    std::string current;
    int units = 0;
    for (const char32_t scalar : Text::scalars(text)) {
        const int scalarUnits = scalar < 0x10000 ? 1 : 2;
        // A chunk closes before a scalar that would overflow it, never while it is empty: with
        // limit 2, "a" followed by a two-unit scalar gives two chunks.
        if (!current.empty() && units + scalarUnits > effectiveLimit) {
            chunks.push_back(std::move(current));
            current.clear();
            units = 0;
        }
        Text::appendScalar(current, scalar);
        units += scalarUnits;
    }
    if (!current.empty()) chunks.push_back(std::move(current));
    return chunks;
}

}  // namespace corvane::DictationText
