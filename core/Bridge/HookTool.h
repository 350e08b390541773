// What `corvane-hook` does for one run: relay an agent's hook call over the bridge socket (with
// the agent's process and terminal) and give back the reply to print in the agent's format, or
// relay the status line. It never fails: every problem ends with nothing to print.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Bridge/ParentWatch.h"
#include "Foundation/Bytes.h"
#include "Foundation/Date.h"
#include "Foundation/Environment.h"
#include "Foundation/ProcessRunner.h"
#include "Model/AgentKind.h"
#include "Model/TerminalInfo.h"
#include "Relay/AgentRelay.h"
#include "Relay/AgentRelayRegistry.h"
#include "Sessions/ProcessSnapshot.h"

namespace corvane::HookTool {

inline constexpr std::string_view defaultSource = AgentSource::claudeCode;
// The terminal's application when nothing names it.
inline constexpr std::string_view unknownTerminalApp = "terminal";
inline constexpr std::string_view namesFileName = "session-names.json";
// How far up from the tool the agent is looked for.
inline constexpr int maxAgentHops = ParentWatch::maxAgentHops;
// Handed to the client for a call that does not block, which never waits on it.
inline constexpr double nonBlockingTimeout = 2;

// The tool's surroundings; the program passes the real ones, tests their own.
struct Host {
    const Environment& environment;
    const Clock& clock;
    const AgentRelayRegistry& registry;
    const ProcessRunner& runner;
    std::int32_t processID;
    std::function<std::optional<ProcessSnapshot>()> captureProcesses;
    std::function<std::optional<std::string>()> currentDirectory;
    // Starts watching for the end of the agent that started the tool, which ends a wait for a
    // directive with nothing to print. Handed the process table as the call read it as it began,
    // the agent's own process id where the agent names it, and the ancestor the agent's relay
    // recognises as its process in that table; asked only by a call that waits, just before it
    // is sent. Empty: only the answer and the time end the wait.
    std::function<std::unique_ptr<ParentWatch>(const std::optional<ProcessSnapshot>& processes,
                                               std::optional<std::int32_t> agent,
                                               std::optional<std::int32_t> recognised)>
        watchAgent{};

    // The running process: its environment, clock, id and working folder, the shared relays,
    // its own and its ancestors' entries of the process table, read from /proc, and a watch on
    // the parent it had as this was called.
    static Host system();
};

// What the process table tells about the hook call: a terminal and the agent's process id.
struct ProcessEnrichment {
    std::optional<std::string> tty{};
    std::optional<std::int32_t> agentPID{};
    // Started by a server the agent shares between sessions: the tool's terminal and
    // environment are that server's, so they tell nothing of the session either.
    bool sharedServer = false;

    bool operator==(const ProcessEnrichment&) const = default;
};

// The tool's own tty, else the agent's; the agent is the nearest of `maxAgentHops` ancestors of
// `processID` whose command the adapter recognises. No adapter: the own tty and no agent. When
// that ancestor is the agent's shared server, neither a tty nor an agent.
ProcessEnrichment processEnrichment(const AgentRelay* integration, const std::optional<ProcessSnapshot>& snapshot,
                                    std::int32_t processID);

// The terminal as the environment describes it: "TERM_PROGRAM" (else "terminal"), the given tty
// (else "TTY"), "ITERM_SESSION_ID" (else "TMUX_PANE"); values are taken as they are, empty ones
// included.
TerminalInfo detectTerminal(const std::optional<std::string>& tty, const Environment& environment);

// One run of the tool on its arguments (the program's name first) and its whole standard input;
// returns the bytes to write to standard output. Never throws.
Bytes run(const std::vector<std::string>& arguments, const Bytes& input, const Host& host);
// The same, with the standard input read by `readInput` when it is needed: a hook call reads the
// process table first, so that the agent can go on writing the input meanwhile.
Bytes run(const std::vector<std::string>& arguments, const std::function<Bytes()>& readInput, const Host& host);

}  // namespace corvane::HookTool
