// A calendar event's URL field, location and notes (the input's first line, second line and the
// rest), as any bytes. A link found is an "https://" link taken from one of the texts, whose
// host is one of its provider's hosts exactly or after a dot (and no known provider's for a room
// of no known provider); the desktop links name the same place and carry no query items of the
// invitation's own.
#include <array>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Calendar/MeetingLinks.h"
#include "Foundation/Text.h"
#include "Foundation/Url.h"
#include "FuzzTarget.h"

namespace corvane::fuzz {
namespace {

using Provider = MeetingLink::Provider;

// Each provider's meeting domains, written out here apart from the code that matches them.
const std::vector<std::pair<Provider, std::string_view>>& knownHosts() {
    static const std::vector<std::pair<Provider, std::string_view>> hosts = {
        {Provider::zoom, "zoom.us"},
        {Provider::googleMeet, "meet.google.com"},
        {Provider::teams, "teams.microsoft.com"},
        {Provider::teams, "teams.live.com"},
        {Provider::webex, "webex.com"},
        {Provider::whereby, "whereby.com"},
        {Provider::around, "around.co"},
        {Provider::jitsi, "jit.si"},
        {Provider::jitsi, "8x8.vc"},
        {Provider::blueJeans, "bluejeans.com"},
        {Provider::discord, "discord.gg"},
        {Provider::discord, "discord.com"},
    };
    return hosts;
}

bool isUnder(std::string_view host, std::string_view domain) {
    return host == domain ||
           (host.size() > domain.size() && host.ends_with(domain) && host[host.size() - domain.size() - 1] == '.');
}

bool belongsTo(std::string_view host, Provider provider) {
    for (const auto& [owner, domain] : knownHosts()) {
        if (owner == provider && isUnder(host, domain)) return true;
    }
    return false;
}

bool belongsToAnyProvider(std::string_view host) {
    for (const auto& [owner, domain] : knownHosts()) {
        if (isUnder(host, domain)) return true;
    }
    return false;
}

// An app link built from a web link: only the items the builder adds, at most once each.
void checkZoomLink(const std::string& link) {
    const std::optional<Url::Components> parts = Url::parse(link);
    require(parts && parts->scheme == "zoommtg" && parts->authority, "a Zoom app link is a zoommtg link");
    require(parts->path == "/join" && parts->query && !parts->fragment, "a Zoom app link joins by its query");
    const std::vector<Url::QueryItem> items = Url::queryItems(*parts->query);
    require(!items.empty() && items.size() <= 2 && items[0].name == "confno", "a Zoom app link names the meeting");
    if (items.size() == 2) require(items[1].name == "pwd", "a Zoom app link adds only the passcode");
}

void checkLink(const MeetingLink& link, const std::array<std::optional<std::string_view>, 3>& texts) {
    // Bytes that are no UTF-8 read as U+FFFD, in the link as in the rest of the text.
    bool taken = false;
    for (const auto& text : texts)
        taken = taken || (text && Text::sanitized(*text).find(link.url) != std::string::npos);
    require(taken, "a link is taken from the event");
    require(link.url.starts_with("https://"), "only https links count");
    const std::optional<Url::Components> parts = Url::parse(link.url);
    require(parts && parts->authority && !parts->authority->host.empty(), "a link names a host");
    const std::string host = Text::lowercased(parts->authority->host);
    if (link.provider == Provider::unknown) {
        require(!belongsToAnyProvider(host), "a room of no known provider is on no provider's host");
    } else {
        require(belongsTo(host, link.provider), "a provider's link is on the provider's host");
    }
    for (const std::string& text : {link.buttonTitle(), link.joinDescription(), link.callSummary()}) {
        require(!text.empty() && Text::isValidUtf8(text), "a link's texts are UTF-8");
    }
    const std::optional<std::string> app = link.appURL();
    if (!app) return;
    if (link.provider == Provider::zoom) {
        checkZoomLink(*app);
    } else {
        require(link.provider == Provider::teams, "only Zoom and Teams have app links");
        require(*app == "msteams" + link.url.substr(5), "a Teams app link is the same link");
    }
}

}  // namespace
}  // namespace corvane::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace corvane;
    using namespace corvane::fuzz;
    const auto [url, afterURL] = firstLineAndRest(textOf(data, size));
    const auto [location, notes] = firstLineAndRest(afterURL);
    const std::array<std::optional<std::string_view>, 3> texts = {url, location, notes};

    const std::optional<MeetingLink> link = MeetingLinks::detect(texts[0], texts[1], texts[2]);
    if (link) checkLink(*link, texts);
    require(MeetingLinks::detect(texts[0], texts[1], texts[2]) == link, "detection is repeatable");

    for (const auto& text : texts) {
        if (const auto zoom = MeetingLink::zoomAppURL(*text)) checkZoomLink(*zoom);
        if (const auto teams = MeetingLink::teamsAppURL(*text))
            require(teams->starts_with("msteams:"), "a Teams app link is an msteams link");
    }
    return 0;
}
