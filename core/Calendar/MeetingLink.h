// The video-call link of a calendar event: its provider, the link as found, the texts of its
// "Join" button and of the spoken or written summary, and for Zoom and Microsoft Teams the link
// that opens the provider's desktop application.
#pragma once

#include <array>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "Foundation/RawValue.h"

namespace corvane {

struct MeetingLink {
    enum class Provider {
        zoom,
        googleMeet,
        teams,
        webex,
        whereby,
        around,
        jitsi,
        blueJeans,
        discord,
        unknown,  // a link that looks like a meeting room, of no known provider
    };
    static constexpr RawValueTable<Provider, 10> providerRawValues{{
        {Provider::zoom, "zoom"},
        {Provider::googleMeet, "googleMeet"},
        {Provider::teams, "teams"},
        {Provider::webex, "webex"},
        {Provider::whereby, "whereby"},
        {Provider::around, "around"},
        {Provider::jitsi, "jitsi"},
        {Provider::blueJeans, "blueJeans"},
        {Provider::discord, "discord"},
        {Provider::unknown, "unknown"},
    }};
    static constexpr std::array<Provider, 10> allProviders = providerRawValues.cases();

    Provider provider = Provider::unknown;
    std::string url{};  // the link as found

    bool operator==(const MeetingLink&) const = default;

    // The link that opens the desktop application (Zoom and Teams only); the application opens
    // it when present and `url` otherwise.
    std::optional<std::string> appURL() const;

    // "zoommtg://<host>/join?confno=<number>[&pwd=<passcode>]" for a link whose path is "j" and a
    // meeting number; nothing otherwise. The meeting number and passcode are percent-encoded, so
    // text taken from an invitation can never add query items of its own.
    static std::optional<std::string> zoomAppURL(std::string_view url);

    // The same link with the scheme "msteams" when its path starts with "/l/"; nothing otherwise.
    static std::optional<std::string> teamsAppURL(std::string_view url);

    std::string buttonTitle() const;      // "Join Zoom", "Join Meet"; "Join" for an unknown provider
    std::string joinDescription() const;  // "Join the Microsoft Teams call", "Join the call at host"
    std::string callSummary() const;      // "Google Meet call", "call at host"
};

std::string_view toString(MeetingLink::Provider provider);
template <>
std::optional<MeetingLink::Provider> fromString<MeetingLink::Provider>(std::string_view rawValue);

// "Google Meet", "Microsoft Teams"; nothing for `unknown`.
std::optional<std::string_view> displayName(MeetingLink::Provider provider);
// "Meet", "Teams"; nothing for `unknown`.
std::optional<std::string_view> shortName(MeetingLink::Provider provider);

}  // namespace corvane

template <>
struct std::hash<corvane::MeetingLink> {
    std::size_t operator()(const corvane::MeetingLink& link) const noexcept;
};
