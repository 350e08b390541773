// Readable names of applications known only by their bundle identifiers: proper names of the
// password managers and the keychain manager, and a rule that names any other application.
#pragma once

#include <map>
#include <string>
#include <string_view>

namespace corvane::AppDisplayName {

// Proper names by exact, case-sensitive bundle identifier.
const std::map<std::string, std::string, std::less<>>& known();

// A name made of the identifier's last meaningful component: one vendor prefix ("com",
// "org", ...) and trailing generic words ("desktop", "app", "mac", ...) dropped, split at "-"
// and "_", and every all-lower-case word given an upper-case first character. The identifier
// itself when nothing is left. Does not consult `known`.
std::string readable(std::string_view bundleID);

}  // namespace corvane::AppDisplayName
