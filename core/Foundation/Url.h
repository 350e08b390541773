// Reading the host out of a URL text. The authority is parsed strictly (RFC 3986), so a text
// that merely looks like a web address never yields a host by accident.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace corvane::Url {

// The parts of an absolute URL, split as RFC 3986 does: `scheme ":" ["//" authority] path
// ["?" query] ["#" fragment]`. Each part is kept as written (case and percent-escapes kept).
struct Components {
    struct Authority {
        std::optional<std::string> userInfo;  // before "@"
        std::string host;                     // an IP literal without its brackets; may be empty
        std::optional<std::string> port;      // digits only; may be empty ("host:")
        bool operator==(const Authority&) const = default;
    };
    std::string scheme;
    std::optional<Authority> authority;  // present exactly when "//" follows the scheme
    std::string path;
    std::optional<std::string> query;     // after the first "?"
    std::optional<std::string> fragment;  // after the first "#"

    bool operator==(const Components&) const = default;
};

// The parts of `url`; nothing when it has no scheme, an authority that breaks the grammar
// (strictly: user information, a registered name or IP literal, and a port of digits), or
// any white space or control character anywhere. The path, query and fragment are split at
// their delimiters but not checked further.
std::optional<Components> parse(std::string_view url);

// The host of `url`, which must be `scheme "://" authority` followed by an optional path, query
// and fragment. User information and port are dropped; an IP literal loses its brackets; the
// host is otherwise returned as written (case and percent-escapes kept), and may be empty
// ("file:///tmp"). Nothing when the text has no scheme, no "//" authority, an authority that
// breaks the grammar, or any white space or control character anywhere.
std::optional<std::string> host(std::string_view url);

// Every "%" HEXDIG HEXDIG escape turned back into its byte; a "%" that starts no such escape is
// kept as written, and bytes that do not form UTF-8 become U+FFFD.
std::string percentDecoded(std::string_view text);

// Every byte other than an unreserved character (letters, digits, "-", ".", "_", "~") written as
// an upper-case "%" escape, so the text can stand as any one component, a query value included:
// "a&b=c#d" gives "a%26b%3Dc%23d".
std::string percentEncoded(std::string_view text);

// One "name=value" piece of a query.
struct QueryItem {
    std::string name;
    std::optional<std::string> value;  // absent when the piece has no "="
    bool operator==(const QueryItem&) const = default;
};

// The pieces of a query (the text after "?") between "&" separators, in order, each split at its
// first "=" and percent-decoded ("+" stays a plus sign). The empty query has no items.
std::vector<QueryItem> queryItems(std::string_view query);

// The segments of a path between "/" separators, empty ones dropped, each percent-decoded:
// "/j/12%33//x/" gives "j", "123", "x".
std::vector<std::string> pathSegments(std::string_view path);

// As `parse`, and the path, query and fragment must follow RFC 3986 as well: only the
// characters each may hold (ASCII only), and every "%" followed by two hexadecimal digits. A
// second "#" is refused, since a fragment cannot hold one.
std::optional<Components> parseStrictly(std::string_view url);

}  // namespace corvane::Url
