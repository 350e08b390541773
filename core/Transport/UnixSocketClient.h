// The hook tool's end of the bridge: a one-shot, blocking client that connects to the bridge
// socket, writes envelopes as newline-delimited JSON, optionally waits a bounded time for the
// companion's directive, and closes. It keeps no connection and never retries.
//
// Thread-safe: each call makes its own socket and shares nothing, so calls may run on several
// threads at once.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "Foundation/Date.h"
#include "Model/BridgeEnvelope.h"

namespace corvane::UnixSocketClient {

// The longest a connect or a single write may block, in seconds: a companion that is hung, or
// whose queue of waiting connections is full, must not stall the agent.
inline constexpr double connectTimeout = 2;

// Something the caller watches for while it waits for an answer, which ends the wait when it
// happens: descriptors that become readable then (they stay the caller's), and, for what no
// descriptor can tell, a check made as the wait begins and again at least every `checkInterval`
// seconds. No descriptors and no check: only the answer and the time end the wait.
struct Watch {
    std::vector<int> descriptors;
    std::function<bool()> happened;
    double checkInterval = 1;
};

// Sends the envelopes in order and, when `awaitDirective`, waits at most `timeout` seconds
// (counted on `clock`) for the first directive. Nothing comes back when no answer is wanted,
// the companion acknowledges, nothing arrives in time, or anything fails after connecting.
// Throws SocketError (Create, PathTooLong, Connect; Connect with EPERM when the listening end
// belongs to another user, before anything is written) or the encoder's error; the socket is
// closed on every path.
std::optional<HookDirective> send(const std::string& path, const std::vector<BridgeEnvelope>& envelopes,
                                  bool awaitDirective, double timeout, const Clock& clock,
                                  double connectTimeout = UnixSocketClient::connectTimeout);
std::optional<HookDirective> send(const std::string& path, const std::vector<BridgeEnvelope>& envelopes,
                                  bool awaitDirective, double timeout);

// Sends the envelopes of a call that wants no directive, then waits at most `timeout` seconds
// (counted on `clock`) for the companion to be done with it: an answer of any kind, or the end
// of the connection. The companion answers a call only once it has published the call's events,
// so a call the agent makes after this one has returned is always published after it. True when
// the companion was done in time; false when the time ran out or anything failed after
// connecting. Throws as send() does.
bool deliver(const std::string& path, const std::vector<BridgeEnvelope>& envelopes, double timeout, const Clock& clock,
             double connectTimeout = UnixSocketClient::connectTimeout);

// As `send`, but a companion that cannot be reached is told by the result, not thrown: nothing
// when the socket cannot be made, the path does not fit, nobody listens or the listening end
// belongs to another user. For a caller that treats every failure alike, so that its common
// case, no companion running, costs no exception. Still throws the encoder's error. The wait
// for the directive also ends, with nothing, when `watch` sees what it watches for happen,
// unless the answer is on the socket by then: an answer sent as it happened is still read.
std::optional<HookDirective> trySend(const std::string& path, const std::vector<BridgeEnvelope>& envelopes,
                                     bool awaitDirective, double timeout, const Clock& clock, const Watch& watch = {},
                                     double connectTimeout = UnixSocketClient::connectTimeout);

}  // namespace corvane::UnixSocketClient
