#include "Bridge/HookTool.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "Bridge/StatusLineBridge.h"
#include "Foundation/Arguments.h"
#include "Foundation/Locations.h"
#include "Foundation/Path.h"
#include "Model/BridgeEnvelope.h"
#include "Sessions/LinuxProcessTable.h"
#include "Sessions/UsageSnapshot.h"
#include "Transport/SocketPath.h"
#include "Transport/UnixSocketClient.h"

namespace corvane::HookTool {

namespace {

std::optional<std::string> processCurrentDirectory() {
    std::vector<char> buffer(4096);
    while (true) {
        if (::getcwd(buffer.data(), buffer.size()) != nullptr) return std::string(buffer.data());
        if (errno != ERANGE || buffer.size() >= (1u << 20)) return std::nullopt;
        buffer.resize(buffer.size() * 2);
    }
}

Bytes statusLine(const std::vector<std::string>& arguments, const Bytes& input, const Host& host) {
    const std::string cachePath = UsageSnapshot::defaultCachePath(host.environment);
    const std::string namesPath = Path::join(Path::parent(cachePath), namesFileName);
    return StatusLineBridge::process(input, cachePath, namesPath, Arguments::value(arguments, "--chain-b64"),
                                     host.clock, host.runner);
}

Bytes relayHook(const std::vector<std::string>& arguments, const std::function<Bytes()>& readInput, const Host& host) {
    const std::string source = Arguments::value(arguments, "--source").value_or(std::string(defaultSource));
    const std::optional<std::string> eventName = Arguments::value(arguments, "--event");
    const AgentRelayRegistry::Entry integration = host.registry.find(source);
    const bool blocking = integration && integration->isBlocking(eventName);

    // No socket, no companion: the input is still taken, so that the agent's write never fails,
    // and nothing else is done (it could only be lost).
    const std::string socketPath = SocketPath::defaultPath(host.environment);
    struct stat socketStatus {};
    if (::stat(socketPath.c_str(), &socketStatus) != 0 || !S_ISSOCK(socketStatus.st_mode)) {
        readInput();
        return {};
    }

    // The process table first: it needs nothing of the input, which may still be on its way.
    const std::optional<ProcessSnapshot> processes = host.captureProcesses();
    const ProcessEnrichment enrichment = processEnrichment(integration.get(), processes, host.processID);
    Bytes input = readInput();

    std::optional<std::string> cwd = host.environment.get("PWD");
    if (!cwd) cwd = host.currentDirectory();

    HookPayload payload;
    payload.source = source;
    payload.eventName = eventName;
    payload.wantsDirective = blocking;
    payload.cwd = std::move(cwd);
    if (integration) payload.projectRoot = integration->projectRoot(host.environment);
    // Either agent's shell may write the other's folders: both are told, whichever agent calls.
    payload.claudeConfigDir = host.environment.get(Locations::kClaudeFolderVariable);
    payload.codexHome = host.environment.get(Locations::kCodexHomeVariable);
    // Under a shared server every terminal detail would be that of whichever session started
    // the server: none is sent rather than a wrong one.
    payload.terminal = enrichment.sharedServer ? TerminalInfo{std::string(unknownTerminalApp)}
                                               : detectTerminal(enrichment.tty, host.environment);
    payload.agentPID = enrichment.agentPID;
    payload.payload = std::move(input);
    payload.receivedAt = host.clock.now();

    // A call that waits ends its wait when the agent has gone: nobody is left to answer, and the
    // companion hands back a gate whose connection closes.
    const std::unique_ptr<ParentWatch> agentWatch =
        blocking && host.watchAgent
            ? host.watchAgent(processes, integration->processID(host.environment), enrichment.agentPID)
            : nullptr;
    // Nothing when the companion is not running (or cannot be reached): the agent goes on alone.
    const std::optional<HookDirective> directive =
        UnixSocketClient::trySend(socketPath, {BridgeEnvelope::Hello{}, std::move(payload)}, blocking,
                                  blocking ? HookDirective::blockingWait : nonBlockingTimeout, host.clock,
                                  agentWatch ? agentWatch->watch() : UnixSocketClient::Watch{});
    if (!directive || !integration) return {};
    return integration->directiveOutput(*directive, eventName).value_or(Bytes{});
}

}  // namespace

Host Host::system() {
    const auto processID = static_cast<std::int32_t>(::getpid());
    const auto parent = static_cast<std::int32_t>(::getppid());
    return Host{
        .environment = Environment::process(),
        .clock = *SystemClock::shared(),
        .registry = AgentRelayRegistry::shared(),
        .runner = ProcessRunner::system(),
        .processID = processID,
        // Only the tool and the ancestors the agent is looked for among: a few files of /proc
        // instead of the whole table.
        .captureProcesses = [processID] { return LinuxProcessTable::lineage(processID, maxAgentHops); },
        .currentDirectory = processCurrentDirectory,
        .watchAgent =
            [processID, parent](const std::optional<ProcessSnapshot>& processes, std::optional<std::int32_t> agent,
                                std::optional<std::int32_t> recognised) {
                ParentWatch::Start start = ParentWatch::Start::seen(processID, parent, processes, agent);
                start.recognisedAgent = recognised;
                return std::make_unique<ParentWatch>(start);
            },
    };
}

ProcessEnrichment processEnrichment(const AgentRelay* integration, const std::optional<ProcessSnapshot>& snapshot,
                                    std::int32_t processID) {
    if (!snapshot) return {};
    std::optional<std::string> ownTTY;
    if (auto own = snapshot->entry(processID)) ownTTY = own->tty;
    if (!integration) return {ownTTY, std::nullopt};

    const auto agent = snapshot->ancestor(processID, maxAgentHops, [integration](const ProcessSnapshot::Entry& entry) {
        return integration->matchesProcess(entry.command);
    });
    if (agent && integration->isSharedServer(agent->command)) return {.sharedServer = true};
    if (ownTTY) return {ownTTY, agent ? std::optional(agent->pid) : std::nullopt};
    if (agent) return {agent->tty, agent->pid};
    return {};
}

TerminalInfo detectTerminal(const std::optional<std::string>& tty, const Environment& environment) {
    TerminalInfo terminal;
    terminal.app = environment.get("TERM_PROGRAM").value_or(std::string(unknownTerminalApp));
    terminal.tty = tty ? tty : environment.get("TTY");
    terminal.sessionID = environment.get("ITERM_SESSION_ID");
    // Inside tmux the iTerm session id is only inherited from wherever the tmux server started;
    // the pane is what a jump must reach.
    const std::optional<std::string> pane = environment.get("TMUX_PANE");
    if (!terminal.sessionID || (terminal.app == "tmux" && pane)) terminal.sessionID = pane;
    return terminal;
}

Bytes run(const std::vector<std::string>& arguments, const Bytes& input, const Host& host) {
    return run(
        arguments, [&input] { return input; }, host);
}

Bytes run(const std::vector<std::string>& arguments, const std::function<Bytes()>& readInput, const Host& host) {
    try {
        if (Arguments::contains(arguments, "--statusline")) return statusLine(arguments, readInput(), host);
        return relayHook(arguments, readInput, host);
    } catch (...) {
        return {};
    }
}

}  // namespace corvane::HookTool
