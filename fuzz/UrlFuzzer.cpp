// URL texts, as any bytes, through the URL parser. What parses is its parts put together again
// (and those parts parse back to the same parts); what parses strictly also parses, is ASCII
// throughout and holds only the characters of its part; the host is the authority's host; and
// percent-escaping and -unescaping give back the text.
#include <algorithm>
#include <optional>
#include <string>

#include "Foundation/Text.h"
#include "Foundation/Url.h"
#include "FuzzTarget.h"

namespace corvane::fuzz {
namespace {

std::string serialized(const Url::Components& parts) {
    std::string url = parts.scheme + ":";
    if (parts.authority) {
        url += "//";
        if (parts.authority->userInfo) url += *parts.authority->userInfo + "@";
        const std::string& host = parts.authority->host;
        url += host.find(':') == std::string::npos ? host : "[" + host + "]";
        if (parts.authority->port) url += ":" + *parts.authority->port;
    }
    url += parts.path;
    if (parts.query) url += "?" + *parts.query;
    if (parts.fragment) url += "#" + *parts.fragment;
    return url;
}

bool isAscii(std::string_view text) { return std::all_of(text.begin(), text.end(), Text::isAscii); }

// Accepts unreserved characters, and a "%" only when at least two characters follow it. Those two
// are skipped unchecked. For example, "a%2F" passes, while "a%2" fails: at i = 1, i + 2 = 3 is not
// below the size 3.
bool isUnreservedOrEscape(std::string_view text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        const bool unreserved =
            Text::isAsciiLetter(c) || Text::isAsciiDigit(c) || c == '-' || c == '.' || c == '_' || c == '~';
        if (unreserved) continue;
        if (c != '%' || i + 2 >= text.size()) return false;
        i += 2;
    }
    return true;
}

void checkStrict(std::string_view url, const Url::Components& strict) {
    // The strict parser may only narrow what the lenient parser accepts, never split a URL into
    // other parts.
    require(Url::parse(url) == strict, "a strict parse is a parse");
    require(isAscii(url), "a strictly parsed URL is ASCII");
    if (strict.authority) {
        require(isAscii(strict.authority->host), "a host is ASCII");
        if (strict.authority->port) {
            const std::string& port = *strict.authority->port;
            require(std::all_of(port.begin(), port.end(), Text::isAsciiDigit), "a port is digits");
        }
    }
    // Inside a fragment a "#" would start a second fragment. A "?" or "#" in the path would have
    // had to open the query or fragment.
    require(!strict.fragment || strict.fragment->find('#') == std::string::npos, "a fragment holds no \"#\"");
    require(strict.path.find_first_of("?#") == std::string::npos, "a path holds no delimiter");
}

void checkParts(std::string_view url, const Url::Components& parts) {
    const std::string again = serialized(parts);
    // Brackets around an IP literal without a colon are the one thing the parts do not keep.
    if (url.find('[') == std::string_view::npos) require(again == url, "a URL is its parts put together");
    require(Url::parse(again) == parts, "a URL's parts put together parse to the same parts");
    require(Url::host(url) == (parts.authority ? std::optional(parts.authority->host) : std::nullopt),
            "the host is the authority's host");
    require(!parts.scheme.empty() && isAscii(parts.scheme), "a scheme is ASCII");
    // Each segment that pathSegments returns must be non-empty, so empty segments such as the one
    // between "//" are never reported.
    for (const std::string& segment : Url::pathSegments(parts.path)) {
        require(!segment.empty() && Text::isValidUtf8(segment), "a path segment is UTF-8 text");
    }
    if (parts.query) {
        // The pieces are counted between "&" separators. For example, "a=1&b=2" holds one "&" and
        // so needs 2 items, and "&" alone needs 2 as well. Only a present but empty query expects
        // no items.
        const std::size_t pieces = std::count(parts.query->begin(), parts.query->end(), '&') + 1;
        require(Url::queryItems(*parts.query).size() == (parts.query->empty() ? 0 : pieces),
                "a query has one item per piece");
    }
}

}  // namespace
}  // namespace corvane::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace corvane;
    using namespace corvane::fuzz;
    const std::string_view url = textOf(data, size);

    // The lenient parse runs first so that a strict success can be checked against it and against
    // the host lookup below.
    const std::optional<Url::Components> parts = Url::parse(url);
    if (parts) checkParts(url, *parts);
    if (const std::optional<Url::Components> strict = Url::parseStrictly(url)) {
        require(parts.has_value(), "what parses strictly parses");
        checkStrict(url, *strict);
    }
    if (!parts) require(!Url::host(url), "what does not parse has no host");

    const std::string encoded = Url::percentEncoded(url);
    // Every byte of the input, including non-ASCII and invalid UTF-8, must come out as an
    // unreserved character or an escape.
    require(isUnreservedOrEscape(encoded), "an escaped text holds only unreserved characters and escapes");
    // Decoding gives back the sanitized input, not the raw bytes, so whatever sanitizing changes
    // is outside this round trip.
    require(Url::percentDecoded(encoded) == Text::sanitized(url), "unescaping gives back the escaped text");
    // Decoding arbitrary input, stray "%" included, must still yield valid UTF-8.
    require(Text::isValidUtf8(Url::percentDecoded(url)), "an unescaped text is UTF-8");
    return 0;
}
