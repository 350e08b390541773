// Glob patterns matched as fnmatch(3) matches them, byte by byte: the match runs in the C
// locale whatever locale the host application set, so "?" and "[...]" never take a whole
// multi-byte character.
#pragma once

#include <string_view>

namespace corvane::Glob {

struct Options {
    bool pathName = false;  // "*", "?" and "[...]" never match "/" (FNM_PATHNAME)
    bool period = false;    // a leading "." (after a "/" too, with pathName) is matched only by a "." (FNM_PERIOD)
    bool caseFold = false;  // letters match in either case (FNM_CASEFOLD)
};

// Whether `subject` matches `pattern`. A NUL byte ends either text, as it does for fnmatch.
bool matches(std::string_view pattern, std::string_view subject, Options options = {});

// Whether the text holds "*", "?" or "[", which a pattern reads as more than themselves.
bool holdsWildcard(std::string_view text);

}  // namespace corvane::Glob
