#include "Bridge/BridgeServer.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <exception>
#include <limits>
#include <list>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <stdexcept>
#include <type_traits>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <variant>
#include <vector>

#include "Foundation/Log.h"
#include "Foundation/Overloaded.h"
#include "Foundation/SerialExecutor.h"
#include "Integrations/HookContext.h"
#include "Policy/PolicyFileGuard.h"
#include "Transport/ClientConnection.h"
#include "Transport/UnixSocketServer.h"

namespace corvane {

namespace {

using Kind = AgentEvent::Kind;

constexpr std::uint64_t kLargestSequence = std::numeric_limits<std::uint64_t>::max();

// The directive of a deny verdict: naming the rule, and saying so when the session keeps it
// although its file no longer holds it.
HookDirective denialFor(const PolicyVerdict::Deny& deny) {
    return deny.keptFrom ? HookDirective::deniedByKeptRule(deny.rule, *deny.keptFrom)
                         : HookDirective::deniedByRule(deny.rule);
}

std::uint64_t saturatingIncrement(std::uint64_t value) { return value == kLargestSequence ? value : value + 1; }
std::uint64_t saturatingDecrement(std::uint64_t value) { return value == 0 ? value : value - 1; }

// An activity with the summary, in the place (session, sequence, time) of `event`.
AgentEvent replacedByActivity(const AgentEvent& event, std::string summary) {
    return AgentEvent{event.sessionID, event.agent, event.sequence, event.timestamp, Kind::Activity{std::move(summary)},
                      std::nullopt};
}

void reply(const std::shared_ptr<ClientConnection>& connection, const BridgeEnvelope& envelope) {
    connection->send(envelope);
    connection->close();
}

}  // namespace

struct BridgeServer::State {
    // One held permission request and the connection on which its hook call waits.
    struct Gate {
        std::shared_ptr<ClientConnection> connection;
        PermissionRequest request;
        AgentKind agent = AgentKind::unknown;
        std::optional<std::string> projectRoot;
        std::optional<std::string> workingFolder;   // where the call's relative paths lead
        Locations::AgentFolderValues agentFolders;  // the agent's own folders, guarded too
        Date arrivedAt;
        double askTimeout = 0;
        std::optional<SerialExecutor::TimerID> timeout;
        // Request ids may repeat within a session; a clock and a release always name this one.
        std::uint64_t serial = 0;
        // It would change the user's rules (see PolicyFileGuard), told in these texts: unanswered,
        // the agent must still ask.
        const PolicyFileGuard::Texts* guarded = nullptr;
    };
    // A session's held gates, oldest first: the front is the head.
    using Queue = std::list<Gate>;
    struct Place {
        std::string sessionID;
        Queue::iterator gate;
    };

    // A hook call as decoded off the executor: what the server acts on, without its raw bytes.
    struct Arrival {
        std::string source;
        std::optional<std::string> projectRoot;     // whose policy judges the call
        std::optional<std::string> workingFolder;   // where the call runs, which its relative paths name
        Locations::AgentFolderValues agentFolders;  // the agent's own folders, guarded too
        bool wantsDirective = false;
        bool known = false;    // an adapter is registered for its source
        DecodedHookCall call;  // a jump target in front of the decoded events, when it names one
    };

    State(AgentRegistry registry, std::string path, PolicyEngine policy, double holdLimit,
          std::shared_ptr<const Clock> clock)
        : server(std::move(path)),
          registry(std::move(registry)),
          policy(std::move(policy)),
          holdLimit(holdLimit),
          executor(std::move(clock)) {}
    ~State() {
        // stop() has ended it already; this only guards a decoding thread from outliving the state.
        server.stop();
    }

    AgentEventStream events;
    UnixSocketServer server;
    const AgentRegistry registry;
    const PolicyEngine policy;
    const double holdLimit;
    SerialExecutor executor;

    // The connections that carried a call waiting for a directive: only these can hold a gate,
    // so only their ends need the executor. Touched on the decoding threads.
    std::mutex waitingLock;
    std::unordered_set<std::size_t> waiting;

    // Touched only on the executor.
    AutoDecisionHandler onAutoDecision;
    std::map<std::string, Queue> gates;  // by session id; no empty queues
    // Every held gate by its serial, and the serials by request id and by connection, so that
    // finding, holding and releasing a gate never walks a queue.
    std::unordered_map<std::uint64_t, Place> held;
    std::map<std::pair<std::string, std::string>, std::set<std::uint64_t>> byRequest;  // (session, request id)
    std::unordered_map<std::size_t, std::set<std::uint64_t>> byConnection;
    std::map<std::string, std::uint64_t> emittedUpTo;
    std::uint64_t nextSerial = 1;
    bool started = false;
    bool stopped = false;

    Date now() const { return executor.clock().now(); }

    // On the socket server's decoding threads.
    void arrive(TransportEvent event);
    Arrival decode(HookPayload payload) const;

    // On the executor.
    void ingest(const Arrival& arrival, const std::shared_ptr<ClientConnection>& connection);
    void decide(const Arrival& arrival, const std::shared_ptr<ClientConnection>& connection,
                const AgentEvent& requestEvent, const PermissionRequest& request);
    // Answers the call with the denial, publishes the auto-denied activity in the place of
    // `requestEvent` and reports the decision for the gate log.
    void denyAtOnce(const Arrival& arrival, const std::shared_ptr<ClientConnection>& connection,
                    const AgentEvent& requestEvent, const PermissionRequest& request, const HookDirective& denial);
    void emit(const AgentEvent& event);
    std::uint64_t stamp(const std::string& sessionID) const;
    void reportAutoDecision(const PermissionRequest& request, GateOutcome outcome, std::string agent);

    void hold(const std::string& sessionID, Gate gate);
    Gate* find(const std::string& sessionID, std::uint64_t serial);
    Gate take(const std::string& sessionID, Queue::iterator position);
    void unindex(const std::string& sessionID, const Gate& gate);
    void startClock(const std::string& sessionID, std::uint64_t serial);
    void clockRanOut(const std::string& sessionID, std::uint64_t serial);
    void cancelClock(Gate& gate);
    std::optional<Gate> release(const std::string& sessionID, std::uint64_t serial);
    std::optional<Gate> releaseRequest(const std::string& sessionID, const std::string& requestID);
    void deferGate(Gate gate, const std::string& sessionID);
    void deferSession(const std::string& sessionID);
    void settleByPolicy(const std::string& sessionID);
    void forget(const ClientConnection& connection);
    void shutDown();
};

// --- Ingestion

// Decoding the hook JSON is the costly part of a call and needs nothing of the server's state,
// so it runs here, beside the calls of other connections; the socket server hands a
// connection's envelopes over in order, and each is queued on the executor before the next.
void BridgeServer::State::arrive(TransportEvent event) {
    std::visit(Overloaded{
                   [&](TransportEvent::Envelope& arrived) {
                       // Only hook calls are acted on; a hello's version is not examined and its
                       // connection stays open until the peer closes it.
                       auto* payload = std::get_if<HookPayload>(&arrived.envelope.value);
                       if (!payload) return;
                       if (payload->wantsDirective) {
                           std::lock_guard guard(waitingLock);
                           waiting.insert(arrived.connection->id());
                       }
                       executor.post(
                           [this, arrival = decode(std::move(*payload)), connection = std::move(arrived.connection)] {
                               if (!stopped) ingest(arrival, connection);
                           });
                   },
                   [&](TransportEvent::Disconnected& ended) {
                       {
                           std::lock_guard guard(waitingLock);
                           if (waiting.erase(ended.connection->id()) == 0) return;  // it held no gate
                       }
                       executor.post([this, connection = std::move(ended.connection)] {
                           if (!stopped) forget(*connection);
                       });
                   },
               },
               event.value);
}

BridgeServer::State::Arrival BridgeServer::State::decode(HookPayload payload) const {
    Arrival arrival;
    arrival.source = std::move(payload.source);
    arrival.wantsDirective = payload.wantsDirective;
    const auto adapter = registry.bySource.find(arrival.source);
    if (adapter == registry.bySource.end() || !adapter->second) return arrival;
    arrival.known = true;

    const HookContext context{arrival.source,
                              std::move(payload.cwd),
                              payload.terminal,
                              payload.agentPID,
                              payload.receivedAt,
                              std::move(payload.projectRoot),
                              {std::move(payload.claudeConfigDir), std::move(payload.codexHome)}};
    arrival.projectRoot = context.projectRoot(context.cwd);
    arrival.workingFolder = context.cwd;
    arrival.agentFolders = context.agentFolders;
    try {
        arrival.call = adapter->second->decodeCall(payload.payload, context);
    } catch (...) {
        arrival.call = {};  // hook JSON the adapter cannot read reports nothing
    }
    std::vector<AgentEvent>& decoded = arrival.call.events;

    const bool namesTerminal = payload.terminal && payload.terminal->tty;
    if (!decoded.empty() && (payload.agentPID || namesTerminal)) {
        const AgentEvent& first = decoded.front();
        JumpTarget target;
        if (payload.terminal) {
            target.terminalApp = payload.terminal->app;
            target.tty = payload.terminal->tty;
        }
        target.agentPID = payload.agentPID;
        decoded.insert(decoded.begin(), AgentEvent{first.sessionID, first.agent, saturatingDecrement(first.sequence),
                                                   payload.receivedAt, Kind::JumpTargetUpdated{target}, std::nullopt});
    }
    return arrival;
}

void BridgeServer::State::ingest(const Arrival& arrival, const std::shared_ptr<ClientConnection>& connection) {
    if (!arrival.known) {
        reply(connection, BridgeEnvelope::Ack{});
        return;
    }
    const std::vector<AgentEvent>& decoded = arrival.call.events;

    if (arrival.wantsDirective && !decoded.empty()) {
        if (const auto* requested = std::get_if<Kind::PermissionRequested>(&decoded.back().kind.value)) {
            for (std::size_t i = 0; i + 1 < decoded.size(); ++i) emit(decoded[i]);
            const AgentEvent requestEvent = decoded.back();
            decide(arrival, connection, requestEvent, requested->request);
            return;
        }
        // A tool call the agent runs without asking still obeys a deny rule: the agent follows
        // a deny reply in every permission mode. A call that would change the policy itself must
        // not run without the user, so it is denied too. Any other verdict leaves the call to the
        // agent.
        if (arrival.call.unaskedToolCall) {
            const GateDecision decision =
                policy.plan(*arrival.call.unaskedToolCall, arrival.projectRoot, arrival.workingFolder,
                            decoded.back().sessionID, arrival.agentFolders);
            std::optional<HookDirective> denial;
            if (const auto* deny = std::get_if<PolicyVerdict::Deny>(&decision.verdict.value())) {
                denial = denialFor(*deny);
            } else if (const auto* ask = std::get_if<PolicyVerdict::Ask>(&decision.verdict.value());
                       ask && ask->guarded) {
                denial = HookDirective{HookDirective::Action::deny,
                                       std::string(PolicyFileGuard::textsFor(ask->risk).refusal)};
            }
            if (denial) {
                for (std::size_t i = 0; i + 1 < decoded.size(); ++i) emit(decoded[i]);
                denyAtOnce(arrival, connection, decoded.back(), *arrival.call.unaskedToolCall, *denial);
                return;
            }
        }
    }

    for (const AgentEvent& event : decoded) emit(event);
    for (const AgentEvent& event : decoded) {
        if (std::holds_alternative<Kind::SessionStarted>(event.kind.value)) {
            // The deny rules in force as the session starts hold for the whole of it, even should
            // the agent's first call change their file.
            policy.store.load(arrival.projectRoot, event.sessionID);
        } else if (std::holds_alternative<Kind::SessionEnded>(event.kind.value)) {
            deferSession(event.sessionID);
        }
    }
    reply(connection, BridgeEnvelope::Ack{});
}

void BridgeServer::State::decide(const Arrival& arrival, const std::shared_ptr<ClientConnection>& connection,
                                 const AgentEvent& requestEvent, const PermissionRequest& request) {
    const GateDecision decision =
        policy.plan(request, arrival.projectRoot, arrival.workingFolder, requestEvent.sessionID, arrival.agentFolders);
    std::visit(Overloaded{
                   [&](const PolicyVerdict::Deny& deny) {
                       denyAtOnce(arrival, connection, requestEvent, request, denialFor(deny));
                   },
                   [&](const PolicyVerdict::Allow& allow) {
                       reply(connection, HookDirective::approvedByRule(allow.rule));
                       emit(replacedByActivity(
                           requestEvent,
                           "Auto-approved · " + request.activity.value_or(request.command.value_or(request.summary))));
                       reportAutoDecision(request, GateOutcome::autoAllowed, arrival.source);
                   },
                   [&](const PolicyVerdict::Ask& ask) {
                       // Held before it is published, so its clock counts from when the call was
                       // taken, not from whenever a reader of the events moves on.
                       const std::uint64_t serial = nextSerial++;
                       hold(requestEvent.sessionID,
                            Gate{connection, request, requestEvent.agent, arrival.projectRoot, arrival.workingFolder,
                                 arrival.agentFolders, now(), decision.askTimeout, std::nullopt, serial,
                                 ask.guarded ? &PolicyFileGuard::textsFor(ask.risk) : nullptr});
                       startClock(requestEvent.sessionID, serial);
                       emit(requestEvent);
                   },
               },
               decision.verdict.value());
}

void BridgeServer::State::denyAtOnce(const Arrival& arrival, const std::shared_ptr<ClientConnection>& connection,
                                     const AgentEvent& requestEvent, const PermissionRequest& request,
                                     const HookDirective& denial) {
    reply(connection, denial);
    emit(replacedByActivity(requestEvent,
                            "Auto-denied · " + request.refusal.value_or(request.command.value_or(request.summary))));
    reportAutoDecision(request, GateOutcome::autoDenied, arrival.source);
}

void BridgeServer::State::emit(const AgentEvent& event) {
    auto [entry, added] = emittedUpTo.try_emplace(event.sessionID, event.sequence);
    if (!added) entry->second = std::max(entry->second, event.sequence);
    events.yield(event);
}

std::uint64_t BridgeServer::State::stamp(const std::string& sessionID) const {
    const std::uint64_t time = AgentEvent::sequenceBase(now());
    const auto highest = emittedUpTo.find(sessionID);
    if (highest == emittedUpTo.end()) return std::max<std::uint64_t>(time, 1);
    return std::max(time, saturatingIncrement(highest->second));
}

void BridgeServer::State::reportAutoDecision(const PermissionRequest& request, GateOutcome outcome, std::string agent) {
    if (!onAutoDecision) return;
    try {
        onAutoDecision(GateRecord::fromRequest(request, outcome, std::move(agent), now()));
    } catch (const std::exception& error) {
        Log::bridge().error("the automatic-decision handler failed: %{private}s", {Log::privateValue(error.what())});
    } catch (...) {
        Log::bridge().error("the automatic-decision handler failed");
    }
}

// --- Held gates

void BridgeServer::State::hold(const std::string& sessionID, Gate gate) {
    const std::uint64_t serial = gate.serial;
    Queue& queue = gates[sessionID];
    byRequest[{sessionID, gate.request.id}].insert(serial);
    byConnection[gate.connection->id()].insert(serial);
    held.emplace(serial, Place{sessionID, queue.insert(queue.end(), std::move(gate))});
}

BridgeServer::State::Gate* BridgeServer::State::find(const std::string& sessionID, std::uint64_t serial) {
    const auto place = held.find(serial);
    if (place == held.end() || place->second.sessionID != sessionID) return nullptr;
    return &*place->second.gate;
}

// Takes the gate out of its queue and the indexes; an emptied queue goes with it.
BridgeServer::State::Gate BridgeServer::State::take(const std::string& sessionID, Queue::iterator position) {
    const auto queue = gates.find(sessionID);
    Gate gate = std::move(*position);
    queue->second.erase(position);
    if (queue->second.empty()) gates.erase(queue);
    unindex(sessionID, gate);
    return gate;
}

void BridgeServer::State::unindex(const std::string& sessionID, const Gate& gate) {
    held.erase(gate.serial);
    if (const auto request = byRequest.find({sessionID, gate.request.id}); request != byRequest.end()) {
        request->second.erase(gate.serial);
        if (request->second.empty()) byRequest.erase(request);
    }
    if (const auto connection = byConnection.find(gate.connection->id()); connection != byConnection.end()) {
        connection->second.erase(gate.serial);
        if (connection->second.empty()) byConnection.erase(connection);
    }
}

void BridgeServer::State::startClock(const std::string& sessionID, std::uint64_t serial) {
    Gate* gate = find(sessionID, serial);
    if (!gate) return;
    cancelClock(*gate);

    const Date current = now();
    // A NaN hold limit holds nothing rather than comparing false against every deadline.
    Date deadline = std::isnan(holdLimit) ? gate->arrivedAt : gate->arrivedAt.addingSeconds(holdLimit);
    const bool isHead = gate == &gates.at(sessionID).front();
    if (isHead && gate->askTimeout > 0) deadline = std::min(current.addingSeconds(gate->askTimeout), deadline);
    // The executor bounds what the system's time types cannot hold (a year-long or infinite limit).
    const double delay = std::max(0.0, deadline.secondsSince(current));

    gate->timeout = executor.schedule(delay, [this, sessionID, serial] { clockRanOut(sessionID, serial); });
}

void BridgeServer::State::clockRanOut(const std::string& sessionID, std::uint64_t serial) {
    if (stopped) return;
    if (auto gate = release(sessionID, serial)) deferGate(std::move(*gate), sessionID);
}

void BridgeServer::State::cancelClock(Gate& gate) {
    if (gate.timeout) executor.cancel(*gate.timeout);
    gate.timeout.reset();
}

std::optional<BridgeServer::State::Gate> BridgeServer::State::release(const std::string& sessionID,
                                                                      std::uint64_t serial) {
    const auto place = held.find(serial);
    if (place == held.end() || place->second.sessionID != sessionID) return std::nullopt;
    const Queue::iterator position = place->second.gate;
    const bool wasHead = position == gates.at(sessionID).begin();
    Gate gate = take(sessionID, position);
    cancelClock(gate);
    if (wasHead) {
        if (const auto queue = gates.find(sessionID); queue != gates.end())
            startClock(sessionID, queue->second.front().serial);
    }
    return gate;
}

std::optional<BridgeServer::State::Gate> BridgeServer::State::releaseRequest(const std::string& sessionID,
                                                                             const std::string& requestID) {
    const auto request = byRequest.find({sessionID, requestID});
    if (request == byRequest.end()) return std::nullopt;
    return release(sessionID, *request->second.begin());  // the oldest gate holding it
}

void BridgeServer::State::deferGate(Gate gate, const std::string& sessionID) {
    cancelClock(gate);
    // Handed back, an agent may run the call on rules or modes of its own; one that would change
    // the policy must still be put to the user, so the agent is told to ask.
    reply(gate.connection, gate.guarded
                               ? HookDirective{HookDirective::Action::ask, std::string(gate.guarded->unanswered)}
                               : HookDirective{HookDirective::Action::deferToAgent, std::nullopt});
    emit(AgentEvent{sessionID, gate.agent, stamp(sessionID), now(),
                    Kind::PermissionResolved{gate.request.id, PermissionDecision::deferred}, std::nullopt});
}

void BridgeServer::State::deferSession(const std::string& sessionID) {
    const auto queue = gates.find(sessionID);
    if (queue == gates.end()) return;
    Queue taken = std::move(queue->second);
    gates.erase(queue);
    for (Gate& gate : taken) unindex(sessionID, gate);
    for (Gate& gate : taken) deferGate(std::move(gate), sessionID);
}

void BridgeServer::State::settleByPolicy(const std::string& sessionID) {
    const auto queue = gates.find(sessionID);
    if (queue == gates.end()) return;
    struct Candidate {
        std::uint64_t serial;
        PermissionRequest request;
        std::optional<std::string> projectRoot;
        std::optional<std::string> workingFolder;
        Locations::AgentFolderValues agentFolders;
    };
    std::vector<Candidate> candidates;
    for (const Gate& gate : queue->second) {
        candidates.push_back({gate.serial, gate.request, gate.projectRoot, gate.workingFolder, gate.agentFolders});
    }
    for (const Candidate& candidate : candidates) {
        const GateDecision decision = policy.plan(candidate.request, candidate.projectRoot, candidate.workingFolder,
                                                  sessionID, candidate.agentFolders);
        const auto* allow = std::get_if<PolicyVerdict::Allow>(&decision.verdict.value());
        if (!allow) continue;
        std::optional<Gate> gate = release(sessionID, candidate.serial);
        if (!gate) continue;  // settled meanwhile by the handler of an earlier one
        reply(gate->connection, HookDirective::approvedByRule(allow->rule));
        emit(AgentEvent{sessionID, gate->agent, stamp(sessionID), now(),
                        Kind::PermissionResolved{gate->request.id, PermissionDecision::allowOnce}, std::nullopt});
        reportAutoDecision(gate->request, GateOutcome::autoAllowed, std::string(toString(gate->agent)));
    }
}

void BridgeServer::State::forget(const ClientConnection& connection) {
    const auto onConnection = byConnection.find(connection.id());
    if (onConnection == byConnection.end()) return;
    // By session, then oldest first.
    std::vector<std::pair<std::string, std::uint64_t>> dropped;
    for (const std::uint64_t serial : onConnection->second) dropped.emplace_back(held.at(serial).sessionID, serial);
    std::sort(dropped.begin(), dropped.end());
    for (const auto& [sessionID, serial] : dropped) {
        if (auto gate = release(sessionID, serial)) deferGate(std::move(*gate), sessionID);
    }
}

void BridgeServer::State::shutDown() {
    if (stopped) return;
    stopped = true;
    std::map<std::string, Queue> taken = std::move(gates);
    gates.clear();
    held.clear();
    byRequest.clear();
    byConnection.clear();
    for (auto& [sessionID, queue] : taken) {
        for (Gate& gate : queue) deferGate(std::move(gate), sessionID);
    }
    server.stop();
    events.finish();
}

// --- Public operations

BridgeServer::BridgeServer(AgentRegistry registry, std::string path, PolicyEngine policy, double holdLimit,
                           std::shared_ptr<const Clock> clock)
    : state_(std::make_unique<State>(std::move(registry), std::move(path), std::move(policy), holdLimit,
                                     clock ? std::move(clock) : SystemClock::shared())) {}

BridgeServer::~BridgeServer() { stop(); }

AgentEventStream& BridgeServer::events() { return state_->events; }

void BridgeServer::start() {
    State& state = *state_;
    const bool ran = state.executor.call([&state] {
        if (state.started || state.stopped) throw std::logic_error("a bridge server starts only once");
        state.started = true;
        // The socket server's decoding threads decode each hook call and queue it on the
        // executor; once the server has stopped the executor refuses them (the socket server
        // has closed their connections).
        state.server.events().forward([&state](TransportEvent event) { state.arrive(std::move(event)); });
        state.server.start();
    });
    if (!ran) throw std::logic_error("a bridge server starts only once");
}

void BridgeServer::setAutoDecisionHandler(AutoDecisionHandler handler) {
    State& state = *state_;
    state.executor.call([&state, &handler] { state.onAutoDecision = std::move(handler); });
}

bool BridgeServer::answer(const std::string& sessionID, const std::string& requestID, const std::string& choice) {
    State& state = *state_;
    return state.executor
        .call([&] {
            if (state.stopped) return false;
            auto gate = state.releaseRequest(sessionID, requestID);
            if (!gate) return false;
            reply(gate->connection,
                  HookDirective{HookDirective::Action::deny, "The user answered from Corvane: " + choice});
            return true;
        })
        .value_or(false);
}

bool BridgeServer::resolve(const std::string& sessionID, const std::string& requestID, PermissionDecision decision) {
    State& state = *state_;
    return state.executor
        .call([&] {
            if (state.stopped) return false;
            auto gate = state.releaseRequest(sessionID, requestID);
            if (!gate) return false;
            reply(gate->connection, HookDirective::from(decision));
            if (decision == PermissionDecision::alwaysAllow) state.settleByPolicy(sessionID);
            return true;
        })
        .value_or(false);
}

void BridgeServer::releaseSession(const std::string& sessionID) {
    State& state = *state_;
    state.executor.call([&] {
        if (!state.stopped) state.deferSession(sessionID);
    });
}

void BridgeServer::stop() {
    State& state = *state_;
    state.executor.call([&state] { state.shutDown(); });
    state.executor.stop();
}

}  // namespace corvane
