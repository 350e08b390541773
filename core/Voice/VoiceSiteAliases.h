// The built-in site aliases, the user's sites file (its format, parser and starter text), the
// check that turns a written address into one the system accepts, the test that says whether
// something spoken is itself a web address, and the merge of the user's aliases over the
// built-in ones. Nothing here touches the disk: the companion reads the file and passes its text.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Voice/VoiceSiteAlias.h"

namespace corvane::VoiceSiteAliases {

inline constexpr std::string_view fileName = "sites.txt";

// The schemes an alias may open.
inline constexpr std::array<std::string_view, 5> allowedSchemes = {"https", "http", "file", "x-apple.systempreferences",
                                                                   "macappstore"};

// The 44 built-in aliases, in order. Folder addresses keep their "~" ("file://~/Downloads").
const std::vector<VoiceSiteAlias>& defaults();

// The starter text of the sites file ("template" is a keyword here): 14 lines, each ending with a line feed, all
// comments.
const std::string& templateText();

// The aliases a sites file defines, in line order. One "phrase = address" per line; lines are
// split at any line break and trimmed of spaces and tabs; a leading byte-order mark is skipped.
// A line that begins with "#" is a comment, and a "#" that follows a space or tab starts a
// comment to the end of the line; any other "#" is part of the text (an address's fragment).
// Lines without "=", with an empty phrase, or whose address `normalized` refuses are skipped.
// Invalid UTF-8 reads as U+FFFD. `homeFolder` is what "file://~" stands for.
std::vector<VoiceSiteAlias> parse(std::string_view text, const std::optional<std::string>& homeFolder);

// The accepted form of an address as the user wrote it, or nothing. Spaces and tabs are trimmed
// from both ends; an empty text or one with white space inside is refused. A text without a
// scheme gets "https://" in front. A leading "file://~" (alone or before "/") becomes "file://"
// and the home folder, percent-escaped where a path needs it; without an absolute home folder
// such an address is refused. The result must then parse as a URL in the strict RFC 3986 sense,
// with one of `allowedSchemes` (any case), and a web address needs a host. The accepted text is
// returned as written, not re-serialized.
std::optional<std::string> normalized(std::string_view address, const std::optional<std::string>& homeFolder);

// The web address the spoken text itself is, or nothing: a text beginning "http://" or
// "https://" (any case), or a dotted host name alone (no white space; at least two pieces
// between dots, the last of two letters or more) that gets "https://" in front. Only an http or
// https result counts, so a file, settings or store address spoken or returned by the model is
// never opened on its own; those are reachable through aliases only.
std::optional<std::string> bareURL(std::string_view text);

// One list holding each spoken phrase once: the built-in aliases followed by the user's,
// keyed by their folded phrase (VoiceMatch::fold); each key stays where it first appeared and
// holds the last alias seen with it. An alias whose phrase folds to nothing is dropped.
std::vector<VoiceSiteAlias> merged(const std::vector<VoiceSiteAlias>& user,
                                   const std::vector<VoiceSiteAlias>& defaults);

}  // namespace corvane::VoiceSiteAliases
