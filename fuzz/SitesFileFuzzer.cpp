// The user's sites file, as any bytes, read with no home folder, a plain one and one whose name
// needs escaping. Every alias has a trimmed phrase of one line without a comment, and an address
// that is accepted as it stands (so it reads back as itself), parses strictly, opens one of the
// allowed schemes and, for the web, names a host. Merging keeps one alias per spoken phrase.
#include <algorithm>
#include <optional>
#include <set>
#include <string>

#include "Foundation/Text.h"
#include "Foundation/Url.h"
#include "FuzzTarget.h"
#include "Voice/VoiceMatch.h"
#include "Voice/VoiceSiteAliases.h"

namespace corvane::fuzz {
namespace {

bool hasWhiteSpace(std::string_view text) {
    const std::u32string scalars = Text::scalars(text);
    return std::any_of(scalars.begin(), scalars.end(), Text::isWhiteSpace);
}

bool isWeb(std::string_view scheme) { return scheme == "http" || scheme == "https"; }

void checkAddress(const std::string& url, const std::optional<std::string>& home) {
    require(!url.empty() && !hasWhiteSpace(url), "an address holds no white space");
    require(VoiceSiteAliases::normalized(url, home) == url, "an accepted address is accepted as it stands");
    const std::optional<Url::Components> parts = Url::parseStrictly(url);
    require(parts.has_value(), "an accepted address parses strictly");
    const std::string scheme = Text::lowercasedAscii(parts->scheme);
    const auto& allowed = VoiceSiteAliases::allowedSchemes;
    require(std::find(allowed.begin(), allowed.end(), scheme) != allowed.end(), "an address opens an allowed scheme");
    if (isWeb(scheme)) require(parts->authority && !parts->authority->host.empty(), "a web address names a host");
}

void checkBareURL(std::string_view text) {
    const std::optional<std::string> url = VoiceSiteAliases::bareURL(text);
    if (!url) return;
    const std::optional<Url::Components> parts = Url::parseStrictly(*url);
    require(parts.has_value() && isWeb(Text::lowercasedAscii(parts->scheme)), "a spoken address is a web address");
    require(parts->authority && !parts->authority->host.empty(), "a spoken address names a host");
}

void checkAliases(const std::vector<VoiceSiteAlias>& aliases, const std::optional<std::string>& home) {
    for (const VoiceSiteAlias& alias : aliases) {
        require(!alias.phrase.empty() && Text::isValidUtf8(alias.phrase), "a phrase is UTF-8 text");
        require(Text::trimHorizontalWhiteSpace(alias.phrase) == alias.phrase, "a phrase is trimmed");
        require(Text::linesAtEachBreak(alias.phrase).size() == 1, "a phrase is one line");
        require(alias.phrase.front() != '#', "a comment is no phrase");
        checkAddress(alias.url, home);
    }
    const std::vector<VoiceSiteAlias> merged = VoiceSiteAliases::merged(aliases, VoiceSiteAliases::defaults());
    std::set<std::string> phrases;
    for (const VoiceSiteAlias& alias : merged) {
        const std::string key = VoiceMatch::fold(alias.phrase);
        require(!key.empty(), "a merged phrase is spoken");
        require(phrases.insert(key).second, "merging keeps one alias per phrase");
    }
}

}  // namespace
}  // namespace corvane::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace corvane;
    using namespace corvane::fuzz;
    const std::string_view text = textOf(data, size);
    for (const std::optional<std::string>& home :
         {std::optional<std::string>(), std::optional<std::string>("/home/dev"),
          std::optional<std::string>("/Users/Jo Doe #2/100%?/")}) {
        checkAliases(VoiceSiteAliases::parse(text, home), home);
    }
    for (const std::string& line : Text::lines(Text::sanitized(text))) checkBareURL(line);
    return 0;
}
