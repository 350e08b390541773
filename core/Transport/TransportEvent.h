// What the socket server hands its consumer: a decoded envelope with the connection it came
// on, or the end of a connection.
#pragma once

#include <memory>
#include <variant>

#include "Model/BridgeEnvelope.h"
#include "Transport/ClientConnection.h"
#include "Transport/EventStream.h"

namespace corvane {

struct TransportEvent {
    struct Envelope {
        BridgeEnvelope envelope;
        std::shared_ptr<ClientConnection> connection;
    };
    // The peer closed its end, a read failed or the framing broke; the connection is closed.
    struct Disconnected {
        std::shared_ptr<ClientConnection> connection;
    };
    using Value = std::variant<Envelope, Disconnected>;
    Value value;
};

using TransportEventStream = EventStream<TransportEvent>;

}  // namespace corvane
