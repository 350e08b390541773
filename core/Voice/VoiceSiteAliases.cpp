#include "Voice/VoiceSiteAliases.h"

#include <algorithm>
#include <cstddef>
#include <map>

#include "Foundation/Text.h"
#include "Foundation/TextUtf8.h"
#include "Foundation/Url.h"
#include "Voice/VoiceMatch.h"

namespace corvane::VoiceSiteAliases {

namespace {

constexpr std::string_view kHomeShorthand = "file://~";

// Text before the first ":" that is non-empty, begins with a letter and holds only letters,
// digits, "+", "-" and ".".
bool hasScheme(std::string_view text) {
    const std::size_t colon = text.find(':');
    if (colon == std::string_view::npos || colon == 0 || !Text::isAsciiLetter(text.front())) return false;
    return std::all_of(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(colon), [](char c) {
        return Text::isAsciiLetter(c) || Text::isAsciiDigit(c) || c == '+' || c == '-' || c == '.';
    });
}

bool hasWhiteSpace(std::string_view text) {
    for (char32_t c : Text::scalars(text)) {
        if (Text::isWhiteSpace(c)) return true;
    }
    return false;
}

// The home folder as a URL path: every byte a path segment may not hold as written is escaped,
// so that a "#", "?", "%" or space in a folder name never changes what the address means.
std::string escapedPath(std::string_view path) {
    // Each other byte becomes "%" and two upper-case hex digits: a space becomes "%20", "#"
    // becomes "%23", and the UTF-8 "é" becomes "%C3%A9".
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (char c : path) {
        // Unsigned, so that the shift and mask index kHex correctly for bytes of 0x80 and above.
        const auto byte = static_cast<unsigned char>(c);
        const bool plain = Text::isAsciiLetter(c) || Text::isAsciiDigit(c) ||
                           std::string_view("-._~!$&'()*+,;=:@/").find(c) != std::string_view::npos;
        if (plain) {
            out.push_back(c);
        } else {
            out.push_back('%');
            out.push_back(kHex[byte >> 4]);
            out.push_back(kHex[byte & 0x0F]);
        }
    }
    return out;
}

// Puts a leading "file://~" of the address in terms of the home folder; false when it needs a
// home folder and none is known.
bool expandHome(std::string& address, const std::optional<std::string>& homeFolder) {
    if (!address.starts_with(kHomeShorthand)) return true;
    const std::string rest = address.substr(kHomeShorthand.size());
    if (!rest.empty() && rest.front() != '/') return true;  // "file://~name": a host, left alone
    // Only an absolute home folder can be expanded; without one the whole address is refused.
    if (!homeFolder || !homeFolder->starts_with('/')) return false;
    std::string home = *homeFolder;
    while (!home.empty() && home.back() == '/') home.pop_back();
    // The root as home folder: "file://~" is "file:///" and "file://~/x" is "file:///x".
    address = home.empty() && rest.empty() ? std::string("file:///") : "file://" + escapedPath(home) + rest;
    return true;
}

// The line without its comment: from a "#" that follows a space or tab (horizontal white space)
// to the end.
std::string_view withoutComment(std::string_view line) {
    for (std::size_t i = 1; i < line.size(); ++i) {
        if (line[i] != '#') continue;
        // The whole character before the "#" is decoded, so a multi-byte character is judged as
        // one character.
        const std::size_t previous = Text::previousScalarStart(line, i);
        const std::u32string before = Text::scalars(line.substr(previous, i - previous));
        if (before.size() == 1 && Text::isHorizontalWhiteSpace(before.front())) return line.substr(0, i);
    }
    return line;
}

bool isWebScheme(std::string_view scheme) {
    // Compared case-insensitively, so "HTTPS" counts.
    const std::string lower = Text::lowercasedAscii(scheme);
    return lower == "http" || lower == "https";
}

}  // namespace

// Listed in the order merged keeps; a user alias with the same folded phrase takes the same place.
const std::vector<VoiceSiteAlias>& defaults() {
    static const std::vector<VoiceSiteAlias> aliases{
        {"youtube", "https://www.youtube.com"},
        {"gmail", "https://mail.google.com"},
        {"my email", "https://mail.google.com"},
        {"google", "https://www.google.com"},
        {"google drive", "https://drive.google.com"},
        {"drive", "https://drive.google.com"},
        {"google docs", "https://docs.google.com"},
        {"google calendar", "https://calendar.google.com"},
        {"google maps", "https://maps.google.com"},
        {"maps", "https://maps.google.com"},
        {"google translate", "https://translate.google.com"},
        {"linkedin", "https://www.linkedin.com"},
        {"github", "https://github.com"},
        {"twitter", "https://x.com"},
        {"x", "https://x.com"},
        {"reddit", "https://www.reddit.com"},
        {"wikipedia", "https://www.wikipedia.org"},
        {"amazon", "https://www.amazon.com"},
        {"netflix", "https://www.netflix.com"},
        {"spotify", "https://open.spotify.com"},
        {"whatsapp", "https://web.whatsapp.com"},
        {"instagram", "https://www.instagram.com"},
        {"claude", "https://claude.ai"},
        {"chatgpt", "https://chatgpt.com"},
        {"hacker news", "https://news.ycombinator.com"},
        {"stack overflow", "https://stackoverflow.com"},
        {"downloads", "file://~/Downloads"},
        {"my downloads", "file://~/Downloads"},
        {"documents", "file://~/Documents"},
        {"my documents", "file://~/Documents"},
        {"desktop", "file://~/Desktop"},
        {"my desktop", "file://~/Desktop"},
        {"home folder", "file://~"},
        {"applications", "file:///Applications"},
        {"system settings", "x-apple.systempreferences:"},
        {"settings", "x-apple.systempreferences:"},
        {"display settings", "x-apple.systempreferences:com.apple.Displays-Settings.extension"},
        {"sound settings", "x-apple.systempreferences:com.apple.Sound-Settings.extension"},
        {"bluetooth settings", "x-apple.systempreferences:com.apple.BluetoothSettings"},
        {"wifi settings", "x-apple.systempreferences:com.apple.wifi-settings-extension"},
        {"keyboard settings", "x-apple.systempreferences:com.apple.Keyboard-Settings.extension"},
        {"privacy settings", "x-apple.systempreferences:com.apple.settings.PrivacySecurity.extension"},
        {"battery settings", "x-apple.systempreferences:com.apple.Battery-Settings.extension"},
        {"the app store", "macappstore://apps.apple.com/us/genre/mac/id39"},
    };
    return aliases;
}

// Every line of the template begins with "#", so parse reads no aliases from an untouched copy.
const std::string& templateText() {
    static const std::string text =
        "# Corvane \u2014 phrases that mean a web address.\n"
        "#\n"
        "#   phrase = url\n"
        "#\n"
        "# One per line. Anything after a # is a comment. The phrase is what you\n"
        "# SAY, so write it the way you would say it \u2014 case and punctuation are\n"
        "# ignored. A phrase here overrides a built-in one of the same name, and\n"
        "# an installed app of the same name still wins over both.\n"
        "#\n"
        "# This is the file for the things nobody could ship for you:\n"
        "#\n"
        "#   my gmail settings = https://mail.google.com/mail/u/0/#settings/general\n"
        "#   the standup doc   = https://docs.google.com/document/d/\u2026\n"
        "#   our dashboard     = https://dashboard.example.com/d/abc/overview\n";
    return text;
}

std::vector<VoiceSiteAlias> parse(std::string_view text, const std::optional<std::string>& homeFolder) {
    const std::string valid = Text::sanitized(text);
    std::vector<VoiceSiteAlias> aliases;
    for (const std::string& rawLine : Text::lines(Text::withoutByteOrderMark(valid))) {
        const std::string line = Text::trimHorizontalWhiteSpace(rawLine);
        // Blank lines and whole-line comments are skipped.
        if (line.empty() || line.front() == '#') continue;
        const std::string_view content = withoutComment(line);
        const std::size_t equals = content.find('=');
        // Lines without "=" are skipped silently. Only the first "=" splits, so an address may
        // hold "=", as in "?a=b".
        if (equals == std::string_view::npos) continue;
        std::string phrase = Text::trimHorizontalWhiteSpace(content.substr(0, equals));
        if (phrase.empty()) continue;
        std::optional<std::string> url = normalized(content.substr(equals + 1), homeFolder);
        // A line whose address normalized refuses is dropped without an error.
        if (!url) continue;
        aliases.push_back({std::move(phrase), std::move(*url)});
    }
    return aliases;
}

std::optional<std::string> normalized(std::string_view address, const std::optional<std::string>& homeFolder) {
    std::string text = Text::trimHorizontalWhiteSpace(address);
    // Inner white space refuses the address, e.g. "my site.com".
    if (text.empty() || hasWhiteSpace(text)) return std::nullopt;
    if (!hasScheme(text)) text.insert(0, "https://");
    if (!expandHome(text, homeFolder)) return std::nullopt;
    const std::optional<Url::Components> parts = Url::parseStrictly(text);
    if (!parts) return std::nullopt;
    const std::string scheme = Text::lowercasedAscii(parts->scheme);
    // allowedSchemes is compared with the lower-cased scheme.
    if (std::find(allowedSchemes.begin(), allowedSchemes.end(), scheme) == allowedSchemes.end()) return std::nullopt;
    if (isWebScheme(scheme) && (!parts->authority || parts->authority->host.empty())) return std::nullopt;
    // The returned text is the checked string itself, with any added scheme and expanded home, not
    // one rebuilt from the parts.
    return text;
}

std::optional<std::string> bareURL(std::string_view text) {
    const std::string trimmed = Text::trimHorizontalWhiteSpace(text);
    const std::string lower = Text::lowercasedAscii(trimmed);
    if (!lower.starts_with("https://") && !lower.starts_with("http://")) {
        if (hasWhiteSpace(trimmed) || trimmed.find('.') == std::string::npos) return std::nullopt;
        std::vector<std::string_view> pieces;
        std::string_view rest = trimmed;
        // Splits on dots and drops empty pieces, so "example..com" gives ["example", "com"].
        while (!rest.empty()) {
            const std::size_t dot = rest.find('.');
            const std::string_view piece = rest.substr(0, dot);
            if (!piece.empty()) pieces.push_back(piece);
            if (dot == std::string_view::npos) break;
            rest.remove_prefix(dot + 1);
        }
        if (pieces.size() < 2) return std::nullopt;
        const std::u32string last = Text::scalars(pieces.back());
        // The last piece must be at least two letters. "example.com" passes, while "3.14" (digits)
        // and "a.b" (one letter) are refused.
        if (last.size() < 2 || !std::all_of(last.begin(), last.end(), Text::isLetter)) return std::nullopt;
    }
    std::optional<std::string> url = normalized(trimmed, std::nullopt);
    if (!url) return std::nullopt;
    const std::optional<Url::Components> parts = Url::parseStrictly(*url);
    if (!parts || !isWebScheme(parts->scheme)) return std::nullopt;
    return url;
}

std::vector<VoiceSiteAlias> merged(const std::vector<VoiceSiteAlias>& user,
                                   const std::vector<VoiceSiteAlias>& defaults) {
    std::vector<VoiceSiteAlias> out;
    std::map<std::string, std::size_t, std::less<>> positions;
    // A repeated folded phrase replaces the alias at its first position, so an override keeps the
    // built-in order and new phrases go at the end. Phrases that fold to nothing are dropped, and
    // among the user's own duplicates the last one wins.
    const auto take = [&](const VoiceSiteAlias& alias) {
        std::string key = VoiceMatch::fold(alias.phrase);
        if (key.empty()) return;
        if (auto found = positions.find(key); found != positions.end()) {
            out[found->second] = alias;
        } else {
            positions.emplace(std::move(key), out.size());
            out.push_back(alias);
        }
    };
    // Defaults go in first so that the user's aliases replace them.
    for (const VoiceSiteAlias& alias : defaults) take(alias);
    for (const VoiceSiteAlias& alias : user) take(alias);
    return out;
}

}  // namespace corvane::VoiceSiteAliases
