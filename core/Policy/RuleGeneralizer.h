// Proposes the standing rules to offer for one request: the exact rule first, then broader
// ones (a shell command's leading words; a file's folder and extension).
#pragma once

#include <array>
#include <cstddef>
#include <string_view>
#include <vector>

#include "Policy/RuleCandidate.h"

namespace corvane {

class PermissionRequest;

namespace RuleGeneralizer {

// Texts that make a shell command compound (chained, piped, redirected, substituted, sent to
// the background or spread over lines); such a command is only ever offered exactly.
inline constexpr std::array<std::string_view, 10> compoundMarkers = {"&&", "||", ";", "|",  "$(",
                                                                     "`",  ">",  "<", "\n", "&"};

// The most word-prefix candidates one command gets (the longest ones are kept).
inline constexpr std::size_t maximumCommandPrefixes = 16;

// Never empty; the exact candidate comes first. A broader candidate is offered only when, as an
// allow rule, it covers the request itself.
std::vector<RuleCandidate> candidates(const PermissionRequest& request);

// The second candidate when there are two or more, else the exact one.
RuleCandidate recommended(const PermissionRequest& request);

}  // namespace RuleGeneralizer
}  // namespace corvane
