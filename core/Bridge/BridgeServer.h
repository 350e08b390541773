// The companion's end of the bridge. Every hook call becomes agent events on `events()`; a
// permission request that waits for a decision is settled at once by the user's policy (allow
// or deny, naming the rule) or held as a gate until the user decides, its time runs out, its
// connection drops, its session ends or the server stops. Every call is answered or closed
// exactly once. Hook calls are decoded beside each other on the socket server's threads and
// reach the executor in the order the socket server hands them over.
//
// Thread-safe: the public operations may be called from any thread. All state lives on one serial
// executor, whose thread also runs the auto-decision handler; `events()` has one consumer.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "Foundation/Date.h"
#include "Integrations/AgentIntegration.h"
#include "Integrations/AgentRegistry.h"
#include "Model/AgentEvent.h"
#include "Model/BridgeEnvelope.h"
#include "Model/PermissionRequest.h"
#include "Policy/GateRecord.h"
#include "Policy/PolicyEngine.h"
#include "Transport/EventStream.h"

namespace corvane {

using AgentEventStream = EventStream<AgentEvent>;

class BridgeServer {
public:
    // The longest hold limit the application should give: one minute less than the hook tool
    // waits for its directive, so a held gate is always answered before the tool gives up. The
    // server itself never applies it.
    static constexpr double longestHold = HookDirective::blockingWait - 60;

    using AutoDecisionHandler = std::function<void(const GateRecord&)>;

    // Listens on `path` once started; opens nothing yet. `holdLimit` is the longest a request is
    // held, in seconds, counted from its arrival (a NaN limit holds nothing). `clock` times the
    // gates and stamps the events the server makes itself.
    BridgeServer(AgentRegistry registry, std::string path, PolicyEngine policy, double holdLimit,
                 std::shared_ptr<const Clock> clock = SystemClock::shared());
    // Stops the server.
    ~BridgeServer();
    BridgeServer(const BridgeServer&) = delete;
    BridgeServer& operator=(const BridgeServer&) = delete;

    // Every published event, in publishing order; it ends when the server stops.
    AgentEventStream& events();

    // Starts taking hook calls, then listens. Throws what the socket server throws (SocketError,
    // SystemError); std::logic_error when started before or already stopped.
    void start();

    // Told of every decision the policy made without the user, on the server's thread, after the
    // call was answered and its event published. Replaces an earlier handler.
    void setAutoDecisionHandler(AutoDecisionHandler handler);

    // The user's answer to a held request, sent to the agent as the reason of a denial. False
    // when no such request is held.
    bool answer(const std::string& sessionID, const std::string& requestID, const std::string& choice);
    // The user's decision on a held request. After "alwaysAllow" the policy is asked again for
    // the session's other held requests, and those it now allows are approved. False when no
    // such request is held.
    bool resolve(const std::string& sessionID, const std::string& requestID, PermissionDecision decision);
    // Hands every held request of the session back to the agent's own prompt.
    void releaseSession(const std::string& sessionID);

    // Hands every held request back to the agent, closes the socket and every connection, and
    // ends `events()` after the last deferral. Later calls do nothing.
    void stop();

private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace corvane
