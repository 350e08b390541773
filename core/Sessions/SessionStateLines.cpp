// The one-line forms of agent text. Replies can be hundreds of kilobytes while the line keeps
// 200 characters, so each function first works on a head of the text, cut where the rest
// cannot change the kept characters, and reads the whole text only when the head falls short.
#include <algorithm>
#include <array>

#include "Foundation/Text.h"
#include "Sessions/SessionState.h"

namespace corvane {

namespace {

// How far past the limit a head's line must reach before the rest of the text is known not to
// matter: a heading mark or bullet at the very end of a head may still be rewritten once the
// next line is seen, which changes at most its last few characters.
constexpr std::size_t kSettleMargin = 32;
constexpr std::size_t kFirstWindow = 4096;
constexpr std::size_t kWindowGrowth = 8;

// The text with white space collapsed, or a head of that which already holds more than
// `clusters` clusters. The head is cut at an ASCII white-space byte (never inside a character,
// even in ill-formed UTF-8), so its clusters, but for the last, are those of the whole text.
std::string collapsedHead(std::string_view text, std::size_t clusters) {
    if (clusters >= text.size()) return Text::collapseWhiteSpace(text);
    for (std::size_t window = std::max(kFirstWindow, clusters * kWindowGrowth); window < text.size();
         window *= kWindowGrowth) {
        const auto cut =
            std::find_if(text.begin() + static_cast<std::ptrdiff_t>(window), text.end(), Text::isAsciiWhiteSpace);
        if (cut == text.end()) break;
        std::string head = Text::collapseWhiteSpace(text.substr(0, static_cast<std::size_t>(cut - text.begin())));
        if (Text::graphemeCount(head, clusters + 1) > clusters) return head;
    }
    return Text::collapseWhiteSpace(text);
}

const Text::Regex& headingMarks() {
    static const Text::Regex pattern("(^|\\p{White_Space})#{1,6}\\p{White_Space}+");
    return pattern;
}

const Text::Regex& listBullets() {
    static const Text::Regex pattern("(^|\\p{White_Space})[-*+]\\p{White_Space}+");
    return pattern;
}

bool isRuleLine(std::string_view line) {
    return line.size() >= 3 && line.find_first_not_of("-=") == std::string_view::npos;
}

// The prose lines of markdown joined with single spaces: code fences and what they hold,
// table rows, and rules or heading underlines are left out.
std::string proseLines(std::string_view markdown) {
    std::string joined;
    bool fenced = false;
    bool first = true;
    for (const std::string& raw : Text::linesAtEachBreak(markdown)) {
        const std::string line = Text::trimHorizontalWhiteSpace(raw);
        if (line.starts_with("```")) {
            fenced = !fenced;
            continue;
        }
        if (fenced || line.starts_with('|') || isRuleLine(line)) continue;
        if (!first) joined.push_back(' ');
        joined.append(line);
        first = false;
    }
    return Text::trimHorizontalWhiteSpace(joined);
}

std::string withoutFenceMarks(std::string_view text) {
    constexpr std::string_view fence = "```";
    std::string out;
    out.reserve(text.size());
    std::size_t from = 0;
    for (std::size_t at = text.find(fence); at != std::string_view::npos; at = text.find(fence, from)) {
        out.append(text.substr(from, at - from));
        from = at + fence.size();
    }
    out.append(text.substr(from));
    return out;
}

// Heading marks dropped, bullets as "· ", stray fences removed, white space collapsed.
std::string flattened(std::string_view text) {
    std::string line = headingMarks().replaceAll(text, "$1");
    line = listBullets().replaceAll(line, "$1· ");
    return Text::collapseWhiteSpace(withoutFenceMarks(line));
}

bool endsTitleBadly(std::string_view cluster) {
    static constexpr std::array<std::string_view, 7> trailing = {" ", ",", ";", ":", "-", "–", "—"};
    return std::find(trailing.begin(), trailing.end(), cluster) != trailing.end();
}

}  // namespace

std::string SessionState::oneLine(std::string_view text, std::size_t limit) {
    return Text::truncated(collapsedHead(text, limit), limit);
}

std::string SessionState::displayLine(std::string_view text, std::size_t limit) {
    if (limit < text.size() / kWindowGrowth) {
        const std::size_t wanted = limit + kSettleMargin;
        for (std::size_t window = std::max(kFirstWindow, wanted * kWindowGrowth); window < text.size();
             window *= kWindowGrowth) {
            const std::size_t cut = text.find('\n', window);
            if (cut == std::string_view::npos) break;
            const std::string prose = proseLines(text.substr(0, cut));
            if (prose.empty()) continue;
            std::string line = flattened(prose);
            if (Text::graphemeCount(line, wanted) >= wanted) return Text::truncated(line, limit);
        }
    }
    const std::string prose = proseLines(text);
    return Text::truncated(flattened(prose.empty() ? text : std::string_view(prose)), limit);
}

std::string SessionState::promptTitle(std::string_view prompt, std::size_t limit) {
    std::string collapsed = collapsedHead(prompt, limit);
    if (Text::graphemeCount(collapsed, limit + 1) <= limit) return collapsed;

    // The cut works on characters: a space that a mark or a prepended sign has joined into
    // one character with its neighbour is no space to cut at.
    std::vector<std::string> clusters = Text::graphemes(Text::graphemePrefix(collapsed, limit));
    const auto space = std::find(clusters.rbegin(), clusters.rend(), " ");
    if (space != clusters.rend()) {
        const auto before = static_cast<std::size_t>(clusters.rend() - space) - 1;
        if (before >= limit / 2) clusters.resize(before);
    }
    while (!clusters.empty() && endsTitleBadly(clusters.back())) clusters.pop_back();
    std::string title;
    for (const std::string& cluster : clusters) title += cluster;
    return title + std::string(Text::kEllipsis);
}

}  // namespace corvane
