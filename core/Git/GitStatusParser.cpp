/*
 * Turns git's porcelain version 2 status with branch headers into a GitStatus. Each non-empty line
 * goes to readLine, which picks the line kind by its prefix and updates the one status object
 * passed down: headers set fields, and entry lines add one to a counter.
 */
#include "Git/GitStatusParser.h"

#include <charconv>
#include <cstdint>

namespace corvane::GitStatusParser {

namespace {

constexpr std::string_view kHead = "# branch.head ";
constexpr std::string_view kUpstream = "# branch.upstream ";
constexpr std::string_view kAheadBehind = "# branch.ab ";
constexpr std::string_view kDetached = "(detached)";

// A decimal integer with an optional sign filling the whole text; 0 for anything else,
// including a value beyond the integer's range.
std::int64_t integerOrZero(std::string_view text) {
    // from_chars accepts a leading '-' but not '+', so the '+' is stripped by hand: '+3' gives 3,
    // and '+-3' gives 0.
    if (text.starts_with('+')) {
        text.remove_prefix(1);
        if (text.starts_with('-')) return 0;  // one sign at most
    }
    std::int64_t value = 0;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    // A trailing byte, as in '3x', empty text, or an out-of-range value each give 0.
    if (error != std::errc() || stop != end) return 0;
    return value;
}

// "+<ahead> -<behind>": each word's value is what follows its first character.
void readAheadBehind(std::string_view rest, GitStatus& status) {
    while (!rest.empty()) {
        const std::size_t space = rest.find(' ');
        const std::string_view word = rest.substr(0, space);
        rest.remove_prefix(space == std::string_view::npos ? rest.size() : space + 1);
        if (word.empty()) continue;
        // '+2 -1' sets ahead to 2 and behind to 1; empty words from doubled spaces are skipped.
        if (word.front() == '+') status.ahead = integerOrZero(word.substr(1));
        if (word.front() == '-') status.behind = integerOrZero(word.substr(1));
    }
}

void readLine(std::string_view line, GitStatus& status) {
    if (line.starts_with(kHead)) {
        const std::string_view head = line.substr(kHead.size());
        status.branch = head == kDetached ? std::nullopt : std::optional<std::string>(head);
    } else if (line.starts_with(kUpstream)) {
        status.hasUpstream = true;
    } else if (line.starts_with(kAheadBehind)) {
        readAheadBehind(line.substr(kAheadBehind.size()), status);
    } else if (line.starts_with("1 ") || line.starts_with("2 ") || line.starts_with("u ")) {
        // '1 ', '2 ' and 'u ' lines are ordinary, renamed or copied, and unmerged entries. Ignored
        // '! ' lines and other headers match nothing.
        ++status.changed;
    } else if (line.starts_with("? ")) {
        ++status.untracked;
    }
}

}  // namespace

GitStatus parse(std::string_view output) {
    GitStatus status;
    while (!output.empty()) {
        const std::size_t end = output.find('\n');
        const std::string_view line = output.substr(0, end);
        output.remove_prefix(end == std::string_view::npos ? output.size() : end + 1);
        if (!line.empty()) readLine(line, status);
    }
    return status;
}

}  // namespace corvane::GitStatusParser
