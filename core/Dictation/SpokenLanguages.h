// Suggests the second recognition language from the user's preferred languages: the first
// preferred language other than the primary one that speech recognition offers, in the
// preferred region when it can.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace corvane::SpokenLanguages {

// An identifier from `available`, or nothing. Language and region subtags are read from the raw
// identifier with `Text::localeSubtags` ("_" and "-" both separate; legacy codes such as "iw"
// stay as written); an identifier with no language subtag is never suggested.
std::optional<std::string> suggestedSecond(const std::vector<std::string>& preferred, std::string_view primary,
                                           const std::vector<std::string>& available);

}  // namespace corvane::SpokenLanguages
