/*
 * Runs fnmatch with the options turned into its flags, on a C locale built once and swapped in for
 * the calling thread only during the match, so matching goes byte by byte.
 */
#include "Foundation/Glob.h"

#include <fnmatch.h>
#include <locale.h>

#include <string>

namespace corvane::Glob {

bool matches(std::string_view pattern, std::string_view subject, Options options) {
    static const locale_t cLocale = ::newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    const int flags = (options.pathName ? FNM_PATHNAME : 0) | (options.period ? FNM_PERIOD : 0) |
                      (options.caseFold ? FNM_CASEFOLD : 0);
    // Each text is cut at its first NUL, since c_str would end it there anyway.
    const std::string patternText(pattern.substr(0, pattern.find('\0')));
    const std::string subjectText(subject.substr(0, subject.find('\0')));
    const locale_t previous = ::uselocale(cLocale);
    const bool matched = ::fnmatch(patternText.c_str(), subjectText.c_str(), flags) == 0;
    ::uselocale(previous);
    return matched;
}

bool holdsWildcard(std::string_view text) { return text.find_first_of("*?[") != std::string_view::npos; }

}  // namespace corvane::Glob
