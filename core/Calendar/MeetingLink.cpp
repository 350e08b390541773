#include "Calendar/MeetingLink.h"

#include "Calendar/MeetingLinks.h"
#include "Foundation/Hashing.h"
#include "Foundation/Url.h"

namespace corvane {

namespace {

using Provider = MeetingLink::Provider;

// The host to name an unknown provider's call by: the link's host, or the whole link when it
// has none.
std::string hostOrWhole(const std::string& url) {
    std::optional<std::string> host = Url::host(url);
    if (host && !host->empty()) return std::move(*host);
    return url;
}

}  // namespace

std::string_view toString(Provider provider) { return MeetingLink::providerRawValues.toString(provider); }

template <>
std::optional<Provider> fromString<Provider>(std::string_view rawValue) {
    return MeetingLink::providerRawValues.fromString(rawValue);
}

std::optional<std::string_view> displayName(Provider provider) {
    switch (provider) {
        case Provider::zoom: return "Zoom";
        case Provider::googleMeet: return "Google Meet";
        case Provider::teams: return "Microsoft Teams";
        case Provider::webex: return "Webex";
        case Provider::whereby: return "Whereby";
        case Provider::around: return "Around";
        case Provider::jitsi: return "Jitsi Meet";
        case Provider::blueJeans: return "BlueJeans";
        case Provider::discord: return "Discord";
        case Provider::unknown: return std::nullopt;
    }
    return std::nullopt;
}

std::optional<std::string_view> shortName(Provider provider) {
    switch (provider) {
        case Provider::googleMeet: return "Meet";
        case Provider::teams: return "Teams";
        case Provider::jitsi: return "Jitsi";
        default: return displayName(provider);
    }
}

std::optional<std::string> MeetingLink::appURL() const {
    switch (provider) {
        case Provider::zoom: return MeetingLinks::zoomAppURL(url);
        case Provider::teams: return MeetingLinks::teamsAppURL(url);
        default: return std::nullopt;
    }
}

std::string MeetingLink::buttonTitle() const {
    const std::optional<std::string_view> name = shortName(provider);
    return name ? "Join " + std::string(*name) : "Join";
}

std::string MeetingLink::joinDescription() const {
    const std::optional<std::string_view> name = displayName(provider);
    return name ? "Join the " + std::string(*name) + " call" : "Join the call at " + hostOrWhole(url);
}

std::string MeetingLink::callSummary() const {
    const std::optional<std::string_view> name = displayName(provider);
    return name ? std::string(*name) + " call" : "call at " + hostOrWhole(url);
}

}  // namespace corvane

std::size_t std::hash<corvane::MeetingLink>::operator()(const corvane::MeetingLink& link) const noexcept {
    const std::size_t providerHash = std::hash<std::string_view>{}(corvane::toString(link.provider));
    const std::size_t urlHash = std::hash<std::string>{}(link.url);
    return corvane::Hashing::combined(providerHash, urlHash);
}
