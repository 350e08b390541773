// Reading the host out of a URL text. The authority is parsed strictly (RFC 3986), so a text
// that merely looks like a web address never yields a host by accident.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace corvane::Url {

// The host of `url`, which must be `scheme "://" authority` followed by an optional path, query
// and fragment. User information and port are dropped; an IP literal loses its brackets; the
// host is otherwise returned as written (case and percent-escapes kept), and may be empty
// ("file:///tmp"). Nothing when the text has no scheme, no "//" authority, an authority that
// breaks the grammar, or any white space or control character anywhere.
std::optional<std::string> host(std::string_view url);

}  // namespace corvane::Url
