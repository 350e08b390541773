/*
 * Gives a meeting link's provider its raw value, display name and short name, and builds the
 * button and summary texts from them, falling back to the link's host for an unknown provider.
 * appURL sends Zoom and Teams links to the static rewriters, which parse the link and build a
 * desktop-application link, or give nothing when the link does not have the expected shape. A link
 * hashes by its provider's raw value and its URL together, the same two fields the defaulted
 * equality compares.
 */
#include "Calendar/MeetingLink.h"

#include <algorithm>
#include <vector>

#include "Foundation/Hashing.h"
#include "Foundation/Text.h"
#include "Foundation/Url.h"

namespace corvane {

namespace {

using Provider = MeetingLink::Provider;

// Tests decoded Unicode scalars rather than bytes, and an empty text fails, so "" and "12a" both
// give false.
bool isAllNumeric(std::string_view text) {
    const std::u32string scalars = Text::scalars(text);
    return !scalars.empty() && std::all_of(scalars.begin(), scalars.end(), Text::isNumber);
}

bool isAsciiCaseInsensitiveJ(std::string_view segment) { return segment == "j" || segment == "J"; }

// The host to name an unknown provider's call by: the link's host, or the whole link when it
// has none.
std::string hostOrWhole(const std::string& url) {
    // An empty host counts as none, so such a link is named by its whole text.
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
    // Reached only for a value outside the enumerators.
    return std::nullopt;
}

std::optional<std::string_view> shortName(Provider provider) {
    switch (provider) {
        case Provider::googleMeet: return "Meet";
        case Provider::teams: return "Teams";
        case Provider::jitsi: return "Jitsi";
        // Providers whose display name is already short reuse it, so `unknown` still yields
        // nothing.
        default: return displayName(provider);
    }
}

std::optional<std::string> MeetingLink::appURL() const {
    switch (provider) {
        case Provider::zoom: return zoomAppURL(url);
        case Provider::teams: return teamsAppURL(url);
        default: return std::nullopt;
    }
}

std::optional<std::string> MeetingLink::zoomAppURL(std::string_view url) {
    const std::optional<Url::Components> parsed = Url::parse(url);
    // A host is required because it is copied into the application link.
    if (!parsed || !parsed->authority || parsed->authority->host.empty()) return std::nullopt;
    const std::vector<std::string> segments = Url::pathSegments(parsed->path);
    if (segments.size() != 2 || !isAsciiCaseInsensitiveJ(segments[0]) || !isAllNumeric(segments[1])) {
        return std::nullopt;
    }
    std::string host = Text::lowercased(parsed->authority->host);
    // The colon would otherwise be read as a port separator in the new authority.
    if (host.find(':') != std::string::npos) host = "[" + host + "]";  // an IP literal
    std::string link = "zoommtg://" + host + "/join?confno=" + Url::percentEncoded(segments[1]);
    if (parsed->query) {
        const std::vector<Url::QueryItem> items = Url::queryItems(*parsed->query);
        // Only the first "pwd" item counts, and an absent or empty value adds no passcode.
        const auto pwd = std::find_if(items.begin(), items.end(), [](const auto& item) { return item.name == "pwd"; });
        if (pwd != items.end() && pwd->value && !pwd->value->empty())
            link += "&pwd=" + Url::percentEncoded(*pwd->value);
    }
    return link;
}

std::optional<std::string> MeetingLink::teamsAppURL(std::string_view url) {
    const std::optional<Url::Components> parsed = Url::parse(url);
    if (!parsed || !parsed->path.starts_with("/l/")) return std::nullopt;
    return "msteams" + std::string(url.substr(parsed->scheme.size()));
}

std::string MeetingLink::buttonTitle() const {
    const std::optional<std::string_view> name = shortName(provider);
    return name ? "Join " + std::string(*name) : "Join";
}

std::string MeetingLink::joinDescription() const {
    const std::optional<std::string_view> name = displayName(provider);
    // An unknown provider is named by its host, for example "Join the call at meet.example.org".
    return name ? "Join the " + std::string(*name) + " call" : "Join the call at " + hostOrWhole(url);
}

std::string MeetingLink::callSummary() const {
    const std::optional<std::string_view> name = displayName(provider);
    return name ? std::string(*name) + " call" : "call at " + hostOrWhole(url);
}

}  // namespace corvane

std::size_t std::hash<corvane::MeetingLink>::operator()(const corvane::MeetingLink& link) const noexcept {
    // The provider is hashed through its raw value string, then combined with the URL's hash.
    const std::size_t providerHash = std::hash<std::string_view>{}(corvane::toString(link.provider));
    const std::size_t urlHash = std::hash<std::string>{}(link.url);
    return corvane::Hashing::combined(providerHash, urlHash);
}
