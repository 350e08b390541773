/*
 * Picks a second recognition language by parsing identifiers into language and region subtags. It
 * then scans the preferred languages in order for the first one whose language differs from the
 * primary and is available.
 */
#include "Dictation/SpokenLanguages.h"

#include "Foundation/Text.h"

namespace corvane::SpokenLanguages {

std::optional<std::string> suggestedSecond(const std::vector<std::string>& preferred, std::string_view primary,
                                           const std::vector<std::string>& available) {
    // The primary falls back to the first preferred identifier, then to an empty view.
    const std::string_view reference = !primary.empty()     ? primary
                                       : !preferred.empty() ? std::string_view(preferred.front())
                                                            : std::string_view();
    const std::string primaryLanguage = Text::localeSubtags(reference).language;

    std::vector<Text::LocaleSubtags> availableSubtags;
    availableSubtags.reserve(available.size());
    // The available identifiers are parsed once, not once per preferred language.
    for (const std::string& identifier : available) availableSubtags.push_back(Text::localeSubtags(identifier));

    for (const std::string& identifier : preferred) {
        const Text::LocaleSubtags wanted = Text::localeSubtags(identifier);
        if (wanted.language.empty() || wanted.language == primaryLanguage) continue;
        const std::string* smallest = nullptr;
        for (std::size_t index = 0; index < available.size(); ++index) {
            if (availableSubtags[index].language != wanted.language) continue;
            // An exact region match returns at once; otherwise the identifier of that language
            // that Text::canonicallyLess orders first is kept.
            if (availableSubtags[index].region == wanted.region) return available[index];
            if (!smallest || Text::canonicallyLess(available[index], *smallest)) smallest = &available[index];
        }
        if (smallest) return *smallest;
    }
    return std::nullopt;
}

}  // namespace corvane::SpokenLanguages
