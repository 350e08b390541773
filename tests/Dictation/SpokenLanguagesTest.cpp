/*
 * Table tests for suggestedSecond, which picks a second spoken language from the preferred list,
 * the primary locale and the available identifiers, or picks none. The rows fix how identifiers
 * are parsed: case is ignored, '-' and '_' are equal, script subtags are skipped, and the result
 * is spelled as in the available list.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "Dictation/SpokenLanguages.h"

namespace corvane::SpokenLanguages {
namespace {

using List = std::vector<std::string>;

// Traced choice: the first preferred language other than the primary's that has anything available
// wins. Within it, an available identifier with the same region is taken; otherwise the
// alphabetically smallest is taken, so es-ES beats es-US and de-AT beats de-DE. An empty primary
// makes the first preferred entry the primary, and entries with no language subtag are skipped.
TEST(SpokenLanguages, SuggestedSecondTable) {
    // The inputs, in the order suggestedSecond takes them: preferred identifiers, the primary
    // locale, then the available identifiers.
    const struct {
        const char* name;
        List preferred;
        std::string primary;
        List available;
        std::optional<std::string> suggested;
    } cases[] = {
        {"region match", {"es-MX", "en"}, "en-US", {"es-ES", "es-MX"}, "es-MX"},
        {"no region match: smallest", {"es-MX", "en"}, "en-US", {"es-US", "es-ES"}, "es-ES"},
        {"only the primary language", {"en"}, "en-US", {"en-GB", "es-ES"}, std::nullopt},
        {"empty primary: the first preferred is primary", {"fr-FR", "de-DE"}, "", {"fr-FR", "de-AT", "de-DE"}, "de-DE"},
        {"empty primary, one preferred", {"fr-FR"}, "", {"fr-FR", "fr-CA"}, std::nullopt},
        {"both separators", {"es_MX"}, "en_US", {"es-ES", "es-MX"}, "es-MX"},
        {"underscore in available", {"es-MX"}, "en-US", {"es_ES", "es_MX"}, "es_MX"},
        {"no region on either side", {"de"}, "en-US", {"de-DE", "de"}, "de"},
        {"preferred without region, none available without", {"de"}, "en-US", {"de-DE", "de-AT"}, "de-AT"},
        {"a preferred language with nothing available is passed over",
         {"ja-JP", "it-IT"},
         "en-US",
         {"it-CH", "ko-KR"},
         "it-CH"},
        {"duplicate available identifiers", {"pt-BR"}, "en-US", {"pt-BR", "pt-BR"}, "pt-BR"},
        {"legacy codes are not canonicalised", {"iw-IL"}, "en-US", {"he-IL"}, std::nullopt},
        {"legacy code on both sides", {"iw-IL"}, "en-US", {"he-IL", "iw-IL"}, "iw-IL"},
        {"case of subtags does not matter", {"ES-mx"}, "en-US", {"es-MX"}, "es-MX"},
        {"script subtag ignored, region read", {"zh-Hant-TW"}, "en-US", {"zh-CN", "zh-TW"}, "zh-TW"},
        {"numeric region", {"es-419"}, "en-US", {"es-MX", "es_419"}, "es_419"},
        {"empty identifiers are skipped", {"", "nl-NL"}, "en-US", {"", "nl-NL"}, "nl-NL"},
        {"no language subtag is skipped", {"-US", "und-US", "fr-FR"}, "en-US", {"_US", "fr-FR"}, "fr-FR"},
        {"no preferred languages", {}, "en-US", {"es-ES"}, std::nullopt},
        {"nothing at all", {}, "", {}, std::nullopt},
        {"nothing available", {"es-MX"}, "en-US", {}, std::nullopt},
        {"malformed identifiers end without a suggestion", {"!!", "@@@", "-_-"}, "en-US", {"es-ES"}, std::nullopt},
        {"primary without language keeps every preferred language", {"en-GB"}, "_US", {"en-GB"}, "en-GB"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(suggestedSecond(c.preferred, c.primary, c.available), c.suggested);
    }
}

// Guards against very long identifiers: es-ES, although listed first, is passed over for the long
// tag.
TEST(SpokenLanguages, LongIdentifiersDoNotBreakTheParser) {
    const std::string longTag = "es-" + std::string(10'000, 'x');
    std::optional<std::string> result = suggestedSecond({longTag}, "en-US", {"es-ES", longTag});
    // The parser reads "es" and no region; the rest is not a region, so the identifier matches
    // the preferred one's absent region.
    EXPECT_EQ(result, longTag);
}

}  // namespace
}  // namespace corvane::SpokenLanguages
