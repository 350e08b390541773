/*
 * Supplies the relay interface's default answers and the command-line splitter that adapters use
 * to recognise their processes. By default no event waits, no reply is printed, no process
 * matches, no process is a shared server, and neither a project root nor a process id is read from
 * the environment. Adapters override only the answers that differ for their agent.
 */
#include "Relay/AgentRelay.h"

#include "Foundation/TextUtf8.h"

namespace corvane {

AgentRelay::~AgentRelay() = default;

bool AgentRelay::isBlocking(const std::optional<std::string>&) const { return false; }

std::optional<Bytes> AgentRelay::directiveOutput(const HookDirective&, const std::optional<std::string>&) const {
    return std::nullopt;
}

bool AgentRelay::matchesProcess(std::string_view) const { return false; }

bool AgentRelay::isSharedServer(std::string_view) const { return false; }

std::optional<std::string> AgentRelay::projectRoot(const Environment&) const { return std::nullopt; }

std::optional<std::int32_t> AgentRelay::processID(const Environment&) const { return std::nullopt; }

namespace {

// Walks the "/"-separated pieces and keeps the last non-empty one, so "/usr/bin/node/" gives
// "node".
std::string_view baseName(std::string_view word) {
    std::string_view last;
    std::size_t start = 0;
    while (start <= word.size()) {
        std::size_t slash = word.find('/', start);
        if (slash == std::string_view::npos) slash = word.size();
        if (slash > start) last = word.substr(start, slash - start);
        start = slash + 1;
    }
    // A word with no non-empty piece, such as "" or "//", is returned whole.
    return last.empty() ? word : last;
}

}  // namespace

std::vector<std::string> commandBaseNames(std::string_view commandLine, std::size_t count) {
    std::vector<std::string> names;
    names.reserve(count);
    std::size_t start = 0;
    // Stops once `count` names are taken or the line runs out. Runs of spaces only skip empty
    // pieces.
    while (names.size() < count && start < commandLine.size()) {
        std::size_t space = commandLine.find(' ', start);
        if (space == std::string_view::npos) space = commandLine.size();
        // Only ASCII letters are lowered: every name a command is matched against is ASCII, so
        // no wider folding could make another match, and the hook tool matches without loading
        // Unicode tables.
        if (space > start) names.push_back(Text::lowercasedAscii(baseName(commandLine.substr(start, space - start))));
        start = space + 1;
    }
    // Pads with "" so callers can index every position up to `count` even on a short or empty
    // line. With `count` 2, "claude" gives {"claude", ""}.
    names.resize(count);
    return names;
}

}  // namespace corvane
