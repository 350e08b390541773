// Words the current network path for the system widget and names the symbol drawn beside it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "Foundation/RawValue.h"

namespace corvane {

struct NetworkStatus {
    enum class Link { wifi, wired, cellular, other, none };
    enum class Signal { strong, fair, weak };

    Link link = Link::none;
    bool isSatisfied = false;    // the path can reach the network
    bool isExpensive = false;    // metered
    bool isConstrained = false;  // Low Data Mode
    std::optional<Signal> signal;

    bool operator==(const NetworkStatus&) const = default;

    // No link, nothing reachable, no signal.
    static NetworkStatus unknown() { return NetworkStatus{}; }

    // The class of a Wi-Fi signal strength in dBm: above -56 strong, down to -70 fair, below weak.
    static Signal signalClass(std::int64_t rssi);

    // "Checking…" before the first reading; otherwise what is reachable and how, parts joined
    // with " · " ("Personal hotspot · metered · Low Data Mode · weak signal").
    std::string line(bool radioOn, bool hasResolved) const;
    // The system symbol name for the same reading ("wifi", "personalhotspot", "globe", …).
    std::string_view symbol(bool radioOn, bool hasResolved) const;
};

std::string_view toString(NetworkStatus::Link link);
template <>
std::optional<NetworkStatus::Link> fromString<NetworkStatus::Link>(std::string_view rawValue);

}  // namespace corvane
