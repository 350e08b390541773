// One coding agent as the system reaches it: which hook events wait for a decision, how its
// hook JSON becomes agent events, the reply it expects, how its process is recognised, and the
// installer of its managed hook entries.
//
// Thread-safe: implementations are stateless, so one adapter serves several threads at once (the
// bridge server decodes hook calls on the socket server's decoding threads).
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Foundation/Bytes.h"
#include "Integrations/HookContext.h"
#include "Model/AgentEvent.h"
#include "Model/AgentKind.h"
#include "Model/BridgeEnvelope.h"
#include "Model/PermissionRequest.h"

namespace corvane {

class HookInstaller;

// What one hook call decodes to: its events, and for a tool call the agent runs without asking
// its user, the request that deny rules still apply to.
struct DecodedHookCall {
    std::vector<AgentEvent> events;
    std::optional<PermissionRequest> unaskedToolCall;

    bool operator==(const DecodedHookCall&) const = default;
};

class AgentIntegration {
public:
    virtual ~AgentIntegration();

    // Which agent this adapter serves.
    virtual AgentKind kind() const = 0;
    // The "--source" value of the installed hook commands, the payloads' source, the registry key.
    virtual std::string source() const = 0;
    // Whether the hook call for this event waits for a directive.
    virtual bool isBlocking(const std::optional<std::string>& eventName) const = 0;
    // The agent events of one hook call; throws when the JSON cannot be read.
    virtual std::vector<AgentEvent> decodeEvents(const Bytes& payload, const HookContext& context) const = 0;
    // The events of one hook call with the unasked tool call it names, if any, from one reading
    // of the JSON; throws when the JSON cannot be read. By default no call is unasked.
    virtual DecodedHookCall decodeCall(const Bytes& payload, const HookContext& context) const;
    // The bytes to print for a directive on this event; nothing means print nothing.
    virtual std::optional<Bytes> directiveOutput(const HookDirective& directive,
                                                 const std::optional<std::string>& eventName) const = 0;
    // Whether a process command line, as the process table gives it, is this agent's process.
    virtual bool matchesProcess(std::string_view command) const;
    // Whether a process this adapter recognises is a server the agent shares between sessions
    // and which outlives them: it stands for no one session, so neither its process nor its
    // terminal is the session's. By default no process is.
    virtual bool isSharedServer(std::string_view command) const;
    // A fresh installer on the agent's default configuration file.
    virtual std::unique_ptr<HookInstaller> installer() const = 0;
};

// The base names of the first `count` words of a command line: words are split at spaces
// (U+0020 only, empty pieces dropped); a word's base name is its last non-empty "/"-separated
// piece (the whole word when it has none), with its ASCII letters lower-cased. Positions past the
// last word are "".
std::vector<std::string> commandBaseNames(std::string_view commandLine, std::size_t count);

}  // namespace corvane
