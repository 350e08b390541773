// Codex as the hook tool meets it: its hook calls only report what the agent does, so it keeps
// the relay's defaults: it never waits and never replies.
#pragma once

#include "Relay/AgentRelay.h"

namespace corvane {

class CodexRelay : public virtual AgentRelay {
public:
    static constexpr std::string_view kSource = AgentSource::codex;

    Identity identity() const override;
    // "codex" or a "codex-" build, or "node", "bun" or "deno" running "codex".
    bool matchesProcess(std::string_view command) const override;
    // The background server the interactive client starts hooks from ("codex app-server …
    // --managed-daemon"): one for every session, outliving them all.
    bool isSharedServer(std::string_view command) const override;
};

}  // namespace corvane
