// One coding agent as the system reaches it: which hook events wait for a decision, how its
// hook JSON becomes agent events, the reply it expects, how its process is recognised, and the
// installer of its managed hook entries.
//
// Thread-safe: implementations are stateless, so one adapter serves several threads at once (the
// bridge server decodes hook calls on the socket server's decoding threads).
#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "Foundation/Bytes.h"
#include "Integrations/HookContext.h"
#include "Model/AgentEvent.h"
#include "Model/PermissionRequest.h"
#include "Relay/AgentRelay.h"

namespace corvane {

class HookInstaller;

// What one hook call decodes to: its events, and for a tool call the agent runs without asking
// its user, the request that deny rules still apply to.
struct DecodedHookCall {
    std::vector<AgentEvent> events;
    std::optional<PermissionRequest> unaskedToolCall;

    bool operator==(const DecodedHookCall&) const = default;
};

// The relay's part (kind, source, blocking events, replies, process recognition) comes from
// `AgentRelay`, a virtual base: an adapter may take it from the agent's own relay class, which
// the hook tool uses alone.
class AgentIntegration : public virtual AgentRelay {
public:
    ~AgentIntegration() override;

    // The agent events of one hook call; throws when the JSON cannot be read.
    virtual std::vector<AgentEvent> decodeEvents(const Bytes& payload, const HookContext& context) const = 0;
    // The events of one hook call with the unasked tool call it names, if any, from one reading
    // of the JSON; throws when the JSON cannot be read. By default no call is unasked.
    virtual DecodedHookCall decodeCall(const Bytes& payload, const HookContext& context) const;
    // A fresh installer on the agent's default configuration file.
    virtual std::unique_ptr<HookInstaller> installer() const = 0;
};

}  // namespace corvane
