// The latest title an agent wrote into its transcript (one JSON object per line): a summary
// line or a custom-title line. A long transcript is read only in its head and its tail.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "Foundation/FileInterface.h"

namespace corvane::TranscriptTitles {

// The size of the head and of the tail read from a transcript larger than the budget.
inline constexpr std::size_t kChunkBytes = 1024 * 1024;

// The last non-empty "summary" or "customTitle" in reading order (head, then tail), unchanged;
// nothing when there is none or the file cannot be read. A file of at most `byteBudget` bytes
// is read whole. Never throws.
std::optional<std::string> latestSummary(const std::string& path, std::size_t byteBudget,
                                         const FileInterface& files = FileInterface::real());

}  // namespace corvane::TranscriptTitles
