/*
 * Words the network path and picks its symbol. line() and symbol() check things in the same order:
 * first whether a reading exists, then whether the path is satisfied, then the link. That keeps
 * the text and the symbol on the same case. The raw-value table gives each link its string form
 * for toString and fromString.
 */
#include "System/NetworkStatus.h"

#include <vector>

namespace corvane {

constexpr RawValueTable<NetworkStatus::Link, 5> kLinkRawValues({
    {NetworkStatus::Link::wifi, "wifi"},
    {NetworkStatus::Link::wired, "wired"},
    {NetworkStatus::Link::cellular, "cellular"},
    {NetworkStatus::Link::other, "other"},
    {NetworkStatus::Link::none, "none"},
});

std::string_view toString(NetworkStatus::Link link) { return kLinkRawValues.toString(link); }

template <>
std::optional<NetworkStatus::Link> fromString<NetworkStatus::Link>(std::string_view rawValue) {
    return kLinkRawValues.fromString(rawValue);
}

// At the boundaries, -55 is strong, -56 and -70 are fair, and -71 is weak.
NetworkStatus::Signal NetworkStatus::signalClass(std::int64_t rssi) {
    if (rssi > -56) return Signal::strong;
    if (rssi >= -70) return Signal::fair;
    return Signal::weak;
}

std::string NetworkStatus::line(bool radioOn, bool hasResolved) const {
    if (!hasResolved) return "Checking…";
    // Without a satisfied path, the radio state alone picks the message, and the link and flags
    // are ignored.
    if (!isSatisfied) return radioOn ? "Wi-Fi is on, but nothing is reachable" : "Wi-Fi is off";

    std::vector<std::string_view> parts;
    switch (link) {
        // A metered Wi-Fi link is shown as a personal hotspot, and "metered" is still added below,
        // giving "Personal hotspot · metered".
        case Link::wifi: parts.push_back(isExpensive ? "Personal hotspot" : "Wi-Fi"); break;
        case Link::wired: parts.push_back("Ethernet"); break;
        case Link::cellular: parts.push_back("Cellular"); break;
        case Link::other:
        case Link::none: parts.push_back("Connected"); break;
    }
    if (isExpensive) parts.push_back("metered");
    if (isConstrained) parts.push_back("Low Data Mode");
    if (link == Link::wired && radioOn) parts.push_back("Wi-Fi on but unused");
    // Only a weak signal is mentioned. An absent signal adds nothing.
    if (signal == Signal::weak) parts.push_back("weak signal");

    std::string text;
    for (std::string_view part : parts) {
        if (!text.empty()) text += " · ";
        text += part;
    }
    return text;
}

std::string_view NetworkStatus::symbol(bool radioOn, bool hasResolved) const {
    if (!hasResolved) return "wifi";
    if (!isSatisfied) return radioOn ? "wifi.exclamationmark" : "wifi.slash";
    switch (link) {
        case Link::wifi: return isExpensive ? "personalhotspot" : "wifi";
        case Link::wired: return "cable.connector";
        case Link::cellular: return "antenna.radiowaves.left.and.right";
        case Link::other:
        case Link::none: return "globe";
    }
    return "globe";
}

}  // namespace corvane
