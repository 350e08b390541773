// What the hook tool needs of one coding agent: which hook events wait for a decision, the reply
// the agent expects, how its process is recognised, and what it tells its hooks through their
// environment. Every `AgentIntegration` is one; the hook
// tool holds only these, so that it carries none of the decoding and set-up behind the rest of an
// adapter. Implementations are stateless.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Foundation/Bytes.h"
#include "Foundation/Environment.h"
#include "Model/AgentKind.h"
#include "Model/BridgeEnvelope.h"

namespace corvane {

class AgentRelay {
public:
    virtual ~AgentRelay();

    // Which agent this adapter serves, and the "--source" value of the installed hook commands,
    // which is also the payloads' source and the registry key.
    struct Identity {
        AgentKind kind = AgentKind::unknown;
        std::string source{};
    };
    virtual Identity identity() const = 0;
    AgentKind kind() const { return identity().kind; }
    std::string source() const { return identity().source; }
    // Whether the hook call for this event waits for a directive. By default none waits.
    virtual bool isBlocking(const std::optional<std::string>& eventName) const;
    // The bytes to print for a directive on this event; nothing means print nothing. By default
    // the agent is given no reply.
    virtual std::optional<Bytes> directiveOutput(const HookDirective& directive,
                                                 const std::optional<std::string>& eventName) const;
    // Whether a process command line, as the process table gives it, is this agent's process.
    virtual bool matchesProcess(std::string_view command) const;
    // Whether a process this adapter recognises is a server the agent shares between sessions
    // and which outlives them: it stands for no one session, so neither its process nor its
    // terminal is the session's. By default no process is.
    virtual bool isSharedServer(std::string_view command) const;
    // The agent's project folder as the agent names it in its hooks' environment, which stays
    // where the session began wherever the agent's shell goes. By default the agent names none.
    virtual std::optional<std::string> projectRoot(const Environment& environment) const;
    // The id of the agent's own process as the agent names it in its hooks' environment, which
    // holds however many processes stand between the agent and the hook. By default it names none.
    virtual std::optional<std::int32_t> processID(const Environment& environment) const;
};

// The base names of the first `count` words of a command line: words are split at spaces
// (U+0020 only, empty pieces dropped); a word's base name is its last non-empty "/"-separated
// piece (the whole word when it has none), with its ASCII letters lower-cased. Positions past the
// last word are "".
std::vector<std::string> commandBaseNames(std::string_view commandLine, std::size_t count);

}  // namespace corvane
