/*
 * Turns bundle identifiers into readable names. known is a fixed table of proper names. readable
 * splits the sanitized identifier at dots, drops a leading vendor prefix and trailing generic
 * components, then splits the last component at hyphens and underscores, drops trailing generic
 * words and capitalises each all-lower-case word.
 */
#include "Clipboard/AppDisplayName.h"

#include <algorithm>
#include <array>
#include <vector>

#include "Foundation/Text.h"

namespace corvane::AppDisplayName {

namespace {

constexpr std::array<std::string_view, 14> kPrefixes = {"com", "org", "net", "io", "co",  "in",  "eu",
                                                        "de",  "fr",  "uk",  "me", "app", "dev", "ai"};
constexpr std::array<std::string_view, 8> kGeneric = {"desktop", "app",    "mac",      "macos",
                                                      "osx",     "client", "electron", "gui"};

template <std::size_t N>
bool containsLowered(const std::array<std::string_view, N>& table, std::string_view word) {
    // The tables are written in lower case, so "Desktop" matches "desktop".
    const std::string lowered = Text::lowercased(word);
    for (std::string_view entry : table) {
        if (entry == lowered) return true;
    }
    return false;
}

// The pieces between any of the separators, empty ones dropped.
std::vector<std::string_view> split(std::string_view text, std::string_view separators) {
    std::vector<std::string_view> pieces;
    std::size_t start = 0;
    // The loop runs once past the last separator so the final piece is taken, and adjacent
    // separators give no empty piece: "a..b." gives "a" and "b".
    while (start <= text.size()) {
        const std::size_t end = std::min(text.find_first_of(separators, start), text.size());
        if (end > start) pieces.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return pieces;
}

}  // namespace

const std::map<std::string, std::string, std::less<>>& known() {
    static const std::map<std::string, std::string, std::less<>> names = {
        {"com.apple.keychainaccess", "Keychain Access"},
        {"com.1password.1password", "1Password"},
        {"com.agilebits.onepassword7", "1Password 7"},
        {"com.agilebits.onepassword-osx", "1Password 6"},
        {"com.bitwarden.desktop", "Bitwarden"},
        {"com.dashlane.Dashlane", "Dashlane"},
        {"in.sinew.Enpass-Desktop", "Enpass"},
        {"com.lastpass.LastPass", "LastPass"},
        {"net.antelle.keeweb", "KeeWeb"},
        {"org.keepassxc.keepassxc", "KeePassXC"},
        {"com.proton.pass.electron", "Proton Pass"},
        {"com.nordpass.macos", "NordPass"},
        {"com.strongbox.mac.strongbox", "Strongbox"},
    };
    return names;
}

std::string readable(std::string_view bundleID) {
    std::string identifier = Text::sanitized(bundleID);
    std::vector<std::string_view> components = split(identifier, ".");
    // Example: "com.bitwarden.desktop" loses "com", then "desktop", leaving "bitwarden", which
    // becomes "Bitwarden"; a lone "com" stays because two components are needed.
    if (components.size() >= 2 && containsLowered(kPrefixes, components.front())) components.erase(components.begin());
    while (components.size() >= 2 && containsLowered(kGeneric, components.back())) components.pop_back();
    // Empty only when the sanitized identifier holds nothing but dots.
    if (components.empty()) return identifier;

    // Example: "in.sinew.Enpass-Desktop" leaves "Enpass-Desktop", whose words "Enpass" and
    // "Desktop" lose the generic "Desktop"; "Enpass" keeps its own capitals.
    std::vector<std::string_view> words = split(components.back(), "-_");
    while (words.size() >= 2 && containsLowered(kGeneric, words.back())) words.pop_back();
    std::string name;
    for (std::string_view word : words) {
        if (!name.empty()) name += ' ';
        // A word that carries an upper-case letter is already written as its maker wants.
        name += Text::lowercased(word) == word ? Text::uppercasingFirst(word) : std::string(word);
    }
    // Empty only when the last component held nothing but hyphens and underscores.
    return name.empty() ? identifier : name;
}

}  // namespace corvane::AppDisplayName
