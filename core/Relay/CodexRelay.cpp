/*
 * Recognises the agent's processes by their command line and picks out its shared background
 * server. Waiting and replying keep the relay's defaults.
 */
#include "Relay/CodexRelay.h"

#include <algorithm>

namespace corvane {

AgentRelay::Identity CodexRelay::identity() const { return {AgentKind::codex, std::string(kSource)}; }

bool CodexRelay::matchesProcess(std::string_view command) const {
    const auto names = commandBaseNames(command, 2);
    // Any program whose base name begins "codex-" counts, alongside the bare "codex".
    if (names[0] == "codex" || names[0].starts_with("codex-")) return true;
    return (names[0] == "node" || names[0] == "bun" || names[0] == "deno") && names[1] == "codex";
}

bool CodexRelay::isSharedServer(std::string_view command) const {
    if (!matchesProcess(command)) return false;
    // Among the words after the program's: the subcommand, and the flag that makes it shared.
    bool server = false;
    bool shared = false;
    bool program = true;
    // Splits on spaces and skips the first non-empty word, the program. The two words may come in
    // any order and are compared as written, without lower-casing. "codex app-server
    // --managed-daemon" is shared; "codex app-server" is not.
    for (std::size_t start = 0; start < command.size();) {
        const std::size_t end = std::min(command.find(' ', start), command.size());
        if (end > start) {
            const std::string_view word = command.substr(start, end - start);
            server = server || (!program && word == "app-server");
            shared = shared || (!program && word == "--managed-daemon");
            program = false;
        }
        start = end + 1;
    }
    return server && shared;
}

}  // namespace corvane
