/*
 * Splits an absolute URL into scheme, authority, path, query and fragment, checks the authority
 * against the RFC 3986 grammar, and offers helpers that work on the parts. parse cuts the text at
 * its first ':', then at the first '#', then at the first '?'. Anything after a leading '//', up
 * to the next '/', goes to parseAuthority, which checks it with the character-class predicates at
 * the top. host and parseStrictly both start from parse, and parseStrictly adds checks of the
 * path, query and fragment through isEscapedRun. The decoding, encoding and splitting helpers take
 * any text and keep no state.
 */
#include "Foundation/Url.h"

#include <cstddef>

#include "Foundation/Text.h"

namespace corvane::Url {
namespace {

// The authority grammar is plain ASCII, so these work on bytes.
bool isUnreserved(char c) {
    // This is RFC 3986's unreserved set, which needs no escape in any component; percentEncoded
    // keeps exactly these bytes.
    return Text::isAsciiLetter(c) || Text::isAsciiDigit(c) || c == '-' || c == '.' || c == '_' || c == '~';
}
bool isSubDelim(char c) {
    switch (c) {
        case '!':
        case '$':
        case '&':
        case '\'':
        case '(':
        case ')':
        case '*':
        case '+':
        case ',':
        case ';':
        case '=': return true;
        default: return false;
    }
}

// General category Cc is fixed by Unicode to these two ranges.
bool isControl(char32_t c) { return c < 0x20 || (c >= 0x7F && c <= 0x9F); }

// The text is walked as Unicode scalars, not bytes, so a C1 control such as U+0085, written as two
// UTF-8 bytes, is still caught by isControl.
bool hasSpaceOrControl(std::string_view text) {
    for (char32_t c : Text::scalars(text)) {
        if (Text::isWhiteSpace(c) || isControl(c)) return true;
    }
    return false;
}

// scheme = ALPHA *( ALPHA / DIGIT / "+" / "-" / "." )
bool isScheme(std::string_view text) {
    // An empty scheme, as in ':x', and one that starts with a digit, as in '1a:', are both refused
    // here.
    if (text.empty() || !Text::isAsciiLetter(text.front())) return false;
    for (char c : text) {
        if (!Text::isAsciiLetter(c) && !Text::isAsciiDigit(c) && c != '+' && c != '-' && c != '.') return false;
    }
    return true;
}

// Every character is allowed by `allowed` or starts a "%" HEXDIG HEXDIG escape.
template <class Allowed>
bool isEscapedRun(std::string_view text, Allowed allowed) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%') {
            // Both hex digits must lie inside the text: for '%4' at the end, i + 2 equals the size
            // and the run is refused.
            if (i + 2 >= text.size()) return false;
            if (!Text::isAsciiHexDigit(text[i + 1]) || !Text::isAsciiHexDigit(text[i + 2])) return false;
            i += 2;
        } else if (!allowed(text[i])) {
            return false;
        }
    }
    return true;
}

bool isUserInfo(std::string_view text) {
    // Unlike a registered name, user information may hold ':'. '@' is allowed in neither, so the
    // first '@' always ends it.
    return isEscapedRun(text, [](char c) { return isUnreserved(c) || isSubDelim(c) || c == ':'; });
}

bool isRegName(std::string_view text) {
    return isEscapedRun(text, [](char c) { return isUnreserved(c) || isSubDelim(c); });
}

bool isDigits(std::string_view text) {
    for (char c : text) {
        if (!Text::isAsciiDigit(c)) return false;
    }
    return true;
}

// dec-octet: "0" to "255" without leading zeros.
bool isDecOctet(std::string_view text) {
    // At most three digits keeps value below 1000, so the int cannot overflow. '256' fails the
    // final comparison and '01' fails the leading-zero test.
    if (text.empty() || text.size() > 3 || !isDigits(text)) return false;
    if (text.size() > 1 && text.front() == '0') return false;
    int value = 0;
    for (char c : text) value = value * 10 + (c - '0');
    return value <= 255;
}

bool isIPv4(std::string_view text) {
    int parts = 0;
    while (true) {
        std::size_t dot = text.find('.');
        if (!isDecOctet(text.substr(0, dot))) return false;
        ++parts;
        if (dot == std::string_view::npos) break;
        text.remove_prefix(dot + 1);
    }
    return parts == 4;
}

bool isH16(std::string_view text) {
    if (text.empty() || text.size() > 4) return false;
    for (char c : text) {
        if (!Text::isAsciiHexDigit(c)) return false;
    }
    return true;
}

// Counts the 16-bit pieces of a ":"-separated run of h16, whose last piece may be an IPv4
// address (worth two pieces) when `mayEndInIPv4`; -1 when the run is malformed.
int pieceCount(std::string_view run, bool mayEndInIPv4) {
    // An empty run has no pieces, which lets '::' stand at either end of an address.
    if (run.empty()) return 0;
    int count = 0;
    while (true) {
        std::size_t colon = run.find(':');
        std::string_view piece = run.substr(0, colon);
        bool last = colon == std::string_view::npos;
        if (isH16(piece)) {
            count += 1;
        } else if (last && mayEndInIPv4 && isIPv4(piece)) {
            count += 2;
        } else {
            return -1;
        }
        if (last) return count;
        run.remove_prefix(colon + 1);
    }
}

bool isIPv6(std::string_view text) {
    std::size_t gap = text.find("::");
    if (gap == std::string_view::npos) return pieceCount(text, true) == 8;
    std::string_view left = text.substr(0, gap);
    std::string_view right = text.substr(gap + 2);
    // The first '::' was found above, so any second one must lie in right.
    if (right.find("::") != std::string_view::npos) return false;
    int leftCount = pieceCount(left, false);
    int rightCount = pieceCount(right, true);
    return leftCount >= 0 && rightCount >= 0 && leftCount + rightCount <= 7;
}

// IPvFuture = "v" 1*HEXDIG "." 1*( unreserved / sub-delims / ":" )
bool isIPvFuture(std::string_view text) {
    // Four bytes is the shortest possible form: 'v', one hex digit, '.', one character, as in
    // 'v1.x'.
    if (text.size() < 4 || (text.front() != 'v' && text.front() != 'V')) return false;
    std::size_t dot = text.find('.', 1);
    if (dot == std::string_view::npos || dot == 1) return false;
    for (char c : text.substr(1, dot - 1)) {
        if (!Text::isAsciiHexDigit(c)) return false;
    }
    std::string_view rest = text.substr(dot + 1);
    if (rest.empty()) return false;
    for (char c : rest) {
        if (!isUnreserved(c) && !isSubDelim(c) && c != ':') return false;
    }
    return true;
}

// authority = [ userinfo "@" ] host [ ":" port ]; the host, brackets of an IP literal removed.
std::optional<Components::Authority> parseAuthority(std::string_view authority) {
    Components::Authority parts;
    // The first '@' ends the user information; a later '@' falls into the host and is refused by
    // the host check.
    std::size_t at = authority.find('@');
    if (at != std::string_view::npos) {
        if (!isUserInfo(authority.substr(0, at))) return std::nullopt;
        parts.userInfo = std::string(authority.substr(0, at));
        authority.remove_prefix(at + 1);
    }
    std::string_view host;
    std::string_view rest;
    if (!authority.empty() && authority.front() == '[') {
        std::size_t close = authority.find(']');
        if (close == std::string_view::npos) return std::nullopt;
        // close is at least 1 because front is '['. '[]' gives an empty host, which neither IP
        // check accepts.
        host = authority.substr(1, close - 1);
        if (!isIPv6(host) && !isIPvFuture(host)) return std::nullopt;
        // Whatever follows ']' must be empty or a port, so '[::1]x' is refused below.
        rest = authority.substr(close + 1);
    } else {
        // Without brackets the first ':' ends the host, since a registered name cannot hold one.
        std::size_t colon = authority.find(':');
        host = authority.substr(0, colon);
        if (!isRegName(host)) return std::nullopt;
        // rest keeps its ':' so that the port check below can tell 'h' (no port) from 'h:' (empty
        // port).
        rest = colon == std::string_view::npos ? std::string_view() : authority.substr(colon);
    }
    if (!rest.empty()) {
        if (rest.front() != ':' || !isDigits(rest.substr(1))) return std::nullopt;
        parts.port = std::string(rest.substr(1));
    }
    parts.host = std::string(host);
    return parts;
}

}  // namespace

std::optional<Components> parse(std::string_view url) {
    // The whole text is checked first, so no part cut out below can hold white space or a control
    // character.
    if (hasSpaceOrControl(url)) return std::nullopt;
    const std::size_t colon = url.find(':');
    if (colon == std::string_view::npos || !isScheme(url.substr(0, colon))) return std::nullopt;
    Components parts;
    parts.scheme = std::string(url.substr(0, colon));
    std::string_view rest = url.substr(colon + 1);
    // '#' is cut before '?', so a '?' inside the fragment stays there: 's:p#a?b' gives fragment
    // 'a?b' and no query.
    if (const std::size_t hash = rest.find('#'); hash != std::string_view::npos) {
        parts.fragment = std::string(rest.substr(hash + 1));
        rest = rest.substr(0, hash);
    }
    if (const std::size_t question = rest.find('?'); question != std::string_view::npos) {
        parts.query = std::string(rest.substr(question + 1));
        rest = rest.substr(0, question);
    }
    if (rest.starts_with("//")) {
        rest.remove_prefix(2);
        const std::size_t slash = rest.find('/');
        auto authority = parseAuthority(rest.substr(0, slash));
        if (!authority) return std::nullopt;
        parts.authority = std::move(*authority);
        rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash);
    }
    // Without '//', everything left is the path: 'mailto:x' has path 'x' and no authority.
    parts.path = std::string(rest);
    return parts;
}

std::optional<std::string> host(std::string_view url) {
    auto parts = parse(url);
    if (!parts || !parts->authority) return std::nullopt;
    return std::move(parts->authority->host);
}

std::string percentDecoded(std::string_view text) {
    std::string bytes;
    bytes.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        // An escape counts only when both hex digits are present, so '%4' at the end or '%zz' is
        // copied unchanged.
        if (text[i] == '%' && i + 2 < text.size() && Text::isAsciiHexDigit(text[i + 1]) &&
            Text::isAsciiHexDigit(text[i + 2])) {
            // '%41' gives 4 * 16 + 1 = 65, which is 'A'. '%C3%A9' gives two bytes that together
            // form one UTF-8 character.
            bytes.push_back(
                static_cast<char>(Text::asciiHexValue(text[i + 1]) * 16 + Text::asciiHexValue(text[i + 2])));
            i += 2;
        } else {
            bytes.push_back(text[i]);
        }
    }
    return Text::sanitized(bytes);
}

std::string percentEncoded(std::string_view text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        if (isUnreserved(c)) {
            out.push_back(c);
        } else {
            // The cast keeps bytes of 0x80 and above non-negative, so both nibble indexes stay in
            // 0..15: 0xC3 gives '%C3', and a space gives '%20'.
            const auto byte = static_cast<unsigned char>(c);
            out.push_back('%');
            out.push_back(kHex[byte >> 4]);
            out.push_back(kHex[byte & 0x0F]);
        }
    }
    return out;
}

std::vector<QueryItem> queryItems(std::string_view query) {
    std::vector<QueryItem> items;
    // Without this early return, the empty query would give one item with an empty name.
    if (query.empty()) return items;
    while (true) {
        const std::size_t amp = query.find('&');
        const std::string_view piece = query.substr(0, amp);
        const std::size_t equals = piece.find('=');
        // The text is split before it is decoded, so '%26' or '%3D' ends up inside a name or
        // value. 'a=1&b&c=x=y' gives a='1', b with no value, and c='x=y'.
        QueryItem item{percentDecoded(piece.substr(0, equals)), std::nullopt};
        if (equals != std::string_view::npos) item.value = percentDecoded(piece.substr(equals + 1));
        items.push_back(std::move(item));
        if (amp == std::string_view::npos) return items;
        query.remove_prefix(amp + 1);
    }
}

std::vector<std::string> pathSegments(std::string_view path) {
    std::vector<std::string> segments;
    while (!path.empty()) {
        const std::size_t slash = path.find('/');
        const std::string_view segment = path.substr(0, slash);
        // Decoding after the split keeps an escaped '/' (%2F) inside its own segment.
        if (!segment.empty()) segments.push_back(percentDecoded(segment));
        if (slash == std::string_view::npos) break;
        path.remove_prefix(slash + 1);
    }
    return segments;
}

namespace {

// pchar = unreserved / pct-encoded / sub-delims / ":" / "@"
bool isPathCharacter(char c) { return isUnreserved(c) || isSubDelim(c) || c == ':' || c == '@' || c == '/'; }
// isPathCharacter also admits '/', since the path is checked whole with its separators. Queries
// and fragments add '?', and '#' is in neither set.
bool isQueryCharacter(char c) { return isPathCharacter(c) || c == '?'; }

}  // namespace

std::optional<Components> parseStrictly(std::string_view url) {
    auto parts = parse(url);
    if (!parts) return std::nullopt;
    // parse has already checked the scheme and authority; these runs add the character checks that
    // parse leaves out. An absent or empty part passes.
    if (!isEscapedRun(parts->path, isPathCharacter)) return std::nullopt;
    if (parts->query && !isEscapedRun(*parts->query, isQueryCharacter)) return std::nullopt;
    if (parts->fragment && !isEscapedRun(*parts->fragment, isQueryCharacter)) return std::nullopt;
    return parts;
}

}  // namespace corvane::Url
