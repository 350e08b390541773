/*
 * Finds the latest title in a transcript by splitting one or two chunks of the file into lines and
 * keeping the last line that parses as a summary or custom-title object: chunksOf decides what is
 * read, scan walks each chunk's lines, titleOf tests one line, and latestSummary joins them and
 * absorbs any throw.
 */
#include "Sessions/TranscriptTitles.h"

#include <cstring>
#include <nlohmann/json.hpp>
#include <string_view>
#include <vector>

#include "Foundation/Json.h"

namespace corvane::TranscriptTitles {

namespace {

constexpr std::string_view kSummaryMarker = "\"type\":\"summary\"";
constexpr std::string_view kCustomTitleMarker = "\"type\":\"custom-title\"";
constexpr std::size_t kShortestCandidate = 20;

// The title a line carries, if any. Cheap byte tests come first so that most lines of a
// transcript are never parsed.
std::optional<std::string> titleOf(std::string_view line) {
    if (line.size() <= kShortestCandidate || line.front() != '{') return std::nullopt;
    // The markers match compact JSON only, so a line with a space after the colon is skipped even
    // when it holds a title.
    if (line.find(kSummaryMarker) == std::string_view::npos && line.find(kCustomTitleMarker) == std::string_view::npos)
        return std::nullopt;
    nlohmann::json object;
    try {
        object = Json::parse(line);
    } catch (...) {
        return std::nullopt;
    }
    if (!object.is_object()) return std::nullopt;
    const auto type = object.find("type");
    if (type == object.end() || !type->is_string()) return std::nullopt;
    const std::string& typeName = type->get_ref<const std::string&>();
    // The type picks the key: a summary line keeps its title under "summary", a custom-title line
    // under "customTitle".
    const char* titleKey = typeName == "summary" ? "summary" : typeName == "custom-title" ? "customTitle" : nullptr;
    if (titleKey == nullptr) return std::nullopt;
    const auto title = object.find(titleKey);
    if (title == object.end() || !title->is_string() || title->get_ref<const std::string&>().empty())
        return std::nullopt;
    return title->get<std::string>();
}

void scan(std::string_view chunk, std::optional<std::string>& result) {
    while (!chunk.empty()) {
        const void* found = std::memchr(chunk.data(), '\n', chunk.size());
        const std::size_t end =
            found ? static_cast<std::size_t>(static_cast<const char*>(found) - chunk.data()) : chunk.size();
        // Each title found replaces the one before, so result ends as the latest in reading order;
        // a final line with no newline is still tested.
        if (auto title = titleOf(chunk.substr(0, end))) result = std::move(title);
        chunk.remove_prefix(end < chunk.size() ? end + 1 : end);
    }
}

// With a budget of 1 MiB, a 1.5 MiB file gives bytes 0 to 1 MiB and 0.5 to 1.5 MiB, so the middle
// half MiB is scanned twice.
std::vector<std::string> chunksOf(const std::string& path, std::size_t byteBudget, const FileInterface& files) {
    const auto size = files.fileSize(path);
    // An unknown size and an empty file both give no chunks, so no title.
    if (!size || *size == 0) return {};
    if (*size <= byteBudget) {
        auto whole = files.readFileRange(path, 0, static_cast<std::size_t>(*size));
        if (!whole) return {};
        return {std::move(*whole)};
    }
    auto head = files.readFileRange(path, 0, kChunkBytes);
    // A budget below one chunk may put the tail's start before the file's: read from 0 then.
    const std::uint64_t tailStart = *size > kChunkBytes ? *size - kChunkBytes : 0;
    auto tail = files.readFileRange(path, tailStart, kChunkBytes);
    std::vector<std::string> chunks;
    if (head) chunks.push_back(std::move(*head));
    if (tail) chunks.push_back(std::move(*tail));
    return chunks;
}

}  // namespace

std::optional<std::string> latestSummary(const std::string& path, std::size_t byteBudget, const FileInterface& files) {
    std::optional<std::string> result;
    try {
        for (const std::string& chunk : chunksOf(path, byteBudget, files)) scan(chunk, result);
    } catch (...) {
        // An unreadable transcript has no title; what was found before the failure stands.
    }
    return result;
}

}  // namespace corvane::TranscriptTitles
