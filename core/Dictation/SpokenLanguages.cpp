#include "Dictation/SpokenLanguages.h"

#include <unicode/locid.h>

#include "Foundation/Text.h"

namespace corvane::SpokenLanguages {

namespace {

struct Subtags {
    std::string language;  // empty when the identifier has none
    std::string region;    // empty when absent
};

Subtags subtags(std::string_view identifier) {
    // Locale's constructor parses without canonicalising; only a null pointer would mean the
    // default locale, and c_str() never is one.
    const std::string text(identifier);
    const icu::Locale locale(text.c_str());
    if (locale.isBogus()) return {};
    return {locale.getLanguage(), locale.getCountry()};
}

}  // namespace

std::optional<std::string> suggestedSecond(const std::vector<std::string>& preferred, std::string_view primary,
                                           const std::vector<std::string>& available) {
    const std::string_view reference = !primary.empty()     ? primary
                                       : !preferred.empty() ? std::string_view(preferred.front())
                                                            : std::string_view();
    const std::string primaryLanguage = subtags(reference).language;

    std::vector<Subtags> availableSubtags;
    availableSubtags.reserve(available.size());
    for (const std::string& identifier : available) availableSubtags.push_back(subtags(identifier));

    for (const std::string& identifier : preferred) {
        const Subtags wanted = subtags(identifier);
        if (wanted.language.empty() || wanted.language == primaryLanguage) continue;
        const std::string* smallest = nullptr;
        for (std::size_t index = 0; index < available.size(); ++index) {
            if (availableSubtags[index].language != wanted.language) continue;
            if (availableSubtags[index].region == wanted.region) return available[index];
            if (!smallest || Text::canonicallyLess(available[index], *smallest)) smallest = &available[index];
        }
        if (smallest) return *smallest;
    }
    return std::nullopt;
}

}  // namespace corvane::SpokenLanguages
