/*
 * Parses the lister's text into entries keyed by pid and walks parent links through them. capture
 * runs the lister under an output cap, rejects any run that failed or may have been cut off,
 * sanitizes the bytes and hands them to parse. parse keeps only the lines that fit the four-column
 * shape, and a repeated pid keeps its last line.
 */
#include "Sessions/ProcessSnapshot.h"

#include <array>
#include <limits>

#include "Foundation/TextUtf8.h"

namespace corvane {

namespace {

// An optional "+" or "-", then decimal digits, within the signed 32-bit range.
std::optional<std::int32_t> parseInt32(std::string_view text) {
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    if (text.empty()) return std::nullopt;
    std::int64_t magnitude = 0;
    // The negative limit is 2147483648, one above the positive maximum, so "-2147483648" parses
    // while "2147483648" fails. Checking after each digit keeps the magnitude far from int64
    // overflow.
    const std::int64_t limit = negative ? -static_cast<std::int64_t>(std::numeric_limits<std::int32_t>::min())
                                        : std::numeric_limits<std::int32_t>::max();
    for (char c : text) {
        if (!Text::isAsciiDigit(c)) return std::nullopt;
        magnitude = magnitude * 10 + (c - '0');
        if (magnitude > limit) return std::nullopt;
    }
    return static_cast<std::int32_t>(negative ? -magnitude : magnitude);
}

// Three space-ended words (runs of spaces skipped), then the rest of the line when not empty.
std::optional<std::array<std::string_view, 4>> fields(std::string_view line) {
    std::array<std::string_view, 4> result;
    std::size_t position = 0;
    for (std::size_t word = 0; word < 3; ++word) {
        while (position < line.size() && line[position] == ' ') ++position;
        const std::size_t space = line.find(' ', position);
        // A line needs three space-ended words, so "12 1 ?" with no space after the terminal
        // yields nothing.
        if (space == std::string_view::npos) return std::nullopt;
        result[word] = line.substr(position, space - position);
        position = space + 1;
    }
    // At least one byte must follow the third word's space, so "12 1 ? " fails here. A command
    // made only of spaces passes, though.
    if (position >= line.size()) return std::nullopt;
    result[3] = line.substr(position);
    return result;
}

std::optional<ProcessSnapshot::Entry> parseLine(std::string_view line) {
    const auto columns = fields(line);
    if (!columns) return std::nullopt;
    const auto pid = parseInt32((*columns)[0]);
    const auto ppid = parseInt32((*columns)[1]);
    if (!pid || !ppid) return std::nullopt;

    ProcessSnapshot::Entry entry;
    entry.pid = *pid;
    entry.ppid = *ppid;
    // "??" is how the BSD lister marks a process without a terminal; procps prints "?", and
    // names a terminal it finds outside /dev by its whole path.
    const std::string_view tty = (*columns)[2];
    // For example, "pts/0" becomes "/dev/pts/0", while "/tmp/tty" is kept as given.
    if (tty != "??" && tty != "?") entry.tty = tty.starts_with('/') ? std::string(tty) : "/dev/" + std::string(tty);
    std::string_view command = (*columns)[3];
    // Leading spaces of the command are dropped, so a command of spaces only ends up empty.
    const std::size_t start = command.find_first_not_of(' ');
    command.remove_prefix(start == std::string_view::npos ? command.size() : start);
    entry.command = std::string(command);
    return entry;
}

}  // namespace

ProcessSnapshot::ProcessSnapshot(const std::vector<Entry>& entries) {
    for (const Entry& entry : entries) byPID.insert_or_assign(entry.pid, entry);
}

std::optional<ProcessSnapshot> ProcessSnapshot::capture(double timeoutSeconds, const std::string& executable,
                                                        const std::vector<std::string>& arguments,
                                                        const ProcessRunner& runner) {
    ProcessRequest request;
    request.executable = executable;
    request.arguments = arguments;
    request.timeoutSeconds = timeoutSeconds;
    request.maxOutputBytes = kMaxOutputBytes;
    const ProcessResult result = runner.run(request);
    // Any start failure, timeout, nonzero status or signal discards the whole reading rather than
    // parsing a partial table.
    if (!result.started || result.timedOut || result.exitStatus != 0 || result.terminatingSignal) return std::nullopt;
    // Output that reached kMaxOutputBytes may have been cut short, so it is refused as well.
    if (result.standardOutput.size() >= kMaxOutputBytes) return std::nullopt;
    const std::string_view output(reinterpret_cast<const char*>(result.standardOutput.data()),
                                  result.standardOutput.size());
    return parse(Text::sanitized(output));
}

ProcessSnapshot ProcessSnapshot::parse(std::string_view text) {
    std::vector<Entry> entries;
    for (const std::string& line : Text::linesAtEachBreak(text)) {
        if (auto entry = parseLine(line)) entries.push_back(std::move(*entry));
    }
    return ProcessSnapshot(entries);
}

std::optional<ProcessSnapshot::Entry> ProcessSnapshot::entry(std::int32_t pid) const {
    const auto found = byPID.find(pid);
    if (found == byPID.end()) return std::nullopt;
    return found->second;
}

std::optional<ProcessSnapshot::Entry> ProcessSnapshot::ancestor(std::int32_t pid, int maxHops,
                                                                const std::function<bool(const Entry&)>& test) const {
    const auto start = byPID.find(pid);
    if (start == byPID.end()) return std::nullopt;
    std::int32_t candidate = start->second.ppid;
    // maxHops counts the ancestors tested, and ids of 1 or below stop the walk. With maxHops 2,
    // the chain 50→40→30→20 tests 40 and 30 only.
    for (int tested = 0; tested < maxHops && candidate > 1; ++tested) {
        const auto found = byPID.find(candidate);
        // A parent missing from the snapshot ends the walk with nothing, even if hops remain.
        if (found == byPID.end()) return std::nullopt;
        if (test(found->second)) return found->second;
        candidate = found->second.ppid;
    }
    return std::nullopt;
}

}  // namespace corvane
