#include "Calendar/MeetingLinks.h"

#include <algorithm>
#include <array>
#include <initializer_list>
#include <vector>

#include "Foundation/Text.h"
#include "Foundation/Url.h"

namespace corvane::MeetingLinks {

namespace {

using Provider = MeetingLink::Provider;

struct KnownHosts {
    Provider provider;
    std::initializer_list<std::string_view> hosts;
};

// Each provider's own public domains for meeting links, in the order they are tried. A host
// belongs to a provider when it is one of these or a subdomain of one.
const std::array<KnownHosts, 9> kKnownHosts = {{
    {Provider::zoom, {"zoom.us"}},
    {Provider::googleMeet, {"meet.google.com"}},
    {Provider::teams, {"teams.microsoft.com", "teams.live.com"}},
    {Provider::webex, {"webex.com"}},
    {Provider::whereby, {"whereby.com"}},
    {Provider::around, {"around.co"}},
    {Provider::jitsi, {"jit.si", "8x8.vc"}},
    {Provider::blueJeans, {"bluejeans.com"}},
    {Provider::discord, {"discord.gg", "discord.com"}},
}};

// Leftmost host labels that mark a room, as in meet.example.org.
constexpr std::array<std::string_view, 9> kRoomHostLabels = {
    "meet", "meeting", "meetings", "video", "call", "conference", "vc", "webconf", "join",
};

// First path segments that mark a room, but only when at least one more segment follows.
constexpr std::array<std::string_view, 9> kRoomPathSegments = {
    "j", "join", "meet", "meeting", "call", "conference", "room", "video", "webconf",
};

bool contains(const auto& words, std::string_view word) {
    return std::find(words.begin(), words.end(), word) != words.end();
}

// "https://" and everything up to white space, "<", ">", a quote, ")" or "]".
const Text::Regex& candidatePattern() {
    static const Text::Regex pattern(R"re(https://[^\p{White_Space}<>"'\)\]]+)re");
    return pattern;
}

std::string_view trimmedOfPunctuation(std::string_view text) {
    auto isTrimmed = [](char c) { return c == '.' || c == ',' || c == ';'; };
    while (!text.empty() && isTrimmed(text.front())) text.remove_prefix(1);
    while (!text.empty() && isTrimmed(text.back())) text.remove_suffix(1);
    return text;
}

std::optional<Provider> knownProvider(std::string_view host) {
    for (const KnownHosts& entry : kKnownHosts) {
        for (const std::string_view known : entry.hosts) {
            if (host == known) return entry.provider;
            // The dot check makes only true subdomains match: us02web.zoom.us matches zoom.us, but
            // notzoom.us does not.
            if (host.size() > known.size() && host.ends_with(known) && host[host.size() - known.size() - 1] == '.') {
                return entry.provider;
            }
        }
    }
    return std::nullopt;
}

std::string_view firstLabel(std::string_view host) {
    // Leading dots are skipped, and a host made only of dots has no first label.
    const std::size_t start = host.find_first_not_of('.');
    if (start == std::string_view::npos) return {};
    host.remove_prefix(start);
    return host.substr(0, host.find('.'));
}

bool looksLikeARoom(std::string_view host, const Url::Components& url) {
    if (contains(kRoomHostLabels, firstLabel(host))) return true;
    const std::vector<std::string> segments = Url::pathSegments(url.path);
    // The segment is compared in lower case, so /Room/abc passes while /room alone fails.
    if (segments.empty() || !contains(kRoomPathSegments, Text::lowercased(segments.front()))) return false;
    return segments.size() >= 2;
}

}  // namespace

std::optional<MeetingLink> detect(std::optional<std::string_view> url, std::optional<std::string_view> location,
                                  std::optional<std::string_view> notes) {
    std::optional<MeetingLink> room;
    // Texts are tried in this order, so a known provider in the URL field wins over one in the
    // notes.
    for (const std::optional<std::string_view>& text : {url, location, notes}) {
        if (!text || text->empty()) continue;
        for (const std::string& match : candidatePattern().allMatches(*text)) {
            const std::string_view candidate = trimmedOfPunctuation(match);
            const std::optional<Url::Components> parsed = Url::parse(candidate);
            if (!parsed || !parsed->authority || parsed->authority->host.empty()) continue;
            const std::string host = Text::lowercased(parsed->authority->host);
            if (const std::optional<Provider> provider = knownProvider(host)) {
                return MeetingLink{*provider, std::string(candidate)};
            }
            // Only the first room-like link is kept; a known provider found anywhere later still
            // takes precedence over it.
            if (!room && looksLikeARoom(host, *parsed)) room = MeetingLink{Provider::unknown, std::string(candidate)};
        }
    }
    return room;
}

}  // namespace corvane::MeetingLinks
