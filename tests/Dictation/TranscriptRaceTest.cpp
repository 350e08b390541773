/*
 * Tests the choice between transcripts of the same speech recognised in several locales. In
 * winner, the first primary-locale candidate keeps its place unless another non-blank candidate
 * beats its confidence by more than 0.1. Without a primary, the most confident wins, and the
 * earlier one wins a tie. liveChoice picks the locale to show by the same margin, but only when
 * the shown locale's confidence is a positive number. NaN confidences rank below every real value.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "Dictation/TranscriptRace.h"

namespace corvane::TranscriptRace {

// Lets googletest print a Candidate in failure messages; it is found by argument-dependent lookup,
// so it must stay in Candidate's namespace.
void PrintTo(const Candidate& candidate, std::ostream* out) {
    *out << candidate.localeIdentifier << " \"" << candidate.text << "\" " << candidate.confidence;
}

namespace {

// Candidates in the primary locale and in one other, with default texts.
Candidate english(double confidence, std::string text = "hello there") {
    return {"en-US", std::move(text), confidence};
}
Candidate spanish(double confidence, std::string text = "hola") { return {"es-MX", std::move(text), confidence}; }

// Margin rows compare doubles as computed: 0.2 + 0.1 lands slightly above 0.3, so 0.3 is not
// beyond it and the primary stays. Negative confidences follow the same rule: -0.5 + 0.1 is -0.4,
// which -0.45 does not pass and -0.3 does.
TEST(TranscriptRace, WinnerTable) {
    const struct {
        const char* name;
        std::vector<Candidate> candidates;
        std::optional<Candidate> winner;
    } cases[] = {
        {"empty list", {}, std::nullopt},
        {"all blank", {english(0.9, "  "), spanish(0.8, "\n\t")}, std::nullopt},
        {"primary within the margin", {english(0.5), spanish(0.58)}, english(0.5)},
        {"other beyond the margin", {english(0.5), spanish(0.65)}, spanish(0.65)},
        // The margin compared exactly as written, in doubles: 0.5 + 0.1 is exactly 0.6 ...
        {"exactly at the margin", {english(0.5), spanish(0.6)}, english(0.5)},
        {"just past the margin", {english(0.5), spanish(std::nextafter(0.6, 1.0))}, spanish(std::nextafter(0.6, 1.0))},
        // ... while 0.7 + 0.1 falls just below 0.8, so the other language takes over.
        {"0.7 against 0.8", {english(0.7), spanish(0.8)}, spanish(0.8)},
        {"0.2 against 0.3", {english(0.2), spanish(0.3)}, english(0.2)},
        {"no primary candidate: most confident",
         {spanish(0.4), {"fr-FR", "salut", 0.7}},
         Candidate{"fr-FR", "salut", 0.7}},
        {"no primary, equal confidence: earlier", {spanish(0.4), {"fr-FR", "salut", 0.4}}, spanish(0.4)},
        {"blank primary is ignored", {english(0.9, " "), spanish(0.1)}, spanish(0.1)},
        {"blank best is ignored", {english(0.3), spanish(0.99, "")}, english(0.3)},
        {"the first primary candidate counts",
         {english(0.5, "first"), english(0.55, "second"), spanish(0.52)},
         english(0.5, "first")},
        {"kept text is untrimmed", {english(0.9, "  padded \n")}, english(0.9, "  padded \n")},
        {"negative confidences", {english(-0.5), spanish(-0.45)}, english(-0.5)},
        {"negative confidences beyond the margin", {english(-0.5), spanish(-0.3)}, spanish(-0.3)},
    };
    // Every case names en-US as the primary locale.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(winner(c.candidates, "en-US"), c.winner);
    }
}

// Unlike winner, liveChoice counts a blank best candidate and returns only a locale; a shown
// locale missing from the list stays shown.
TEST(TranscriptRace, LiveChoiceTable) {
    const struct {
        const char* name;
        std::vector<Candidate> candidates;
        std::string shown;
    } cases[] = {
        {"shown absent from the list", {spanish(0.9)}, "en-US"},
        {"empty list", {}, "en-US"},
        {"shown at confidence 0", {english(0), spanish(0.99)}, "en-US"},
        {"shown at a negative confidence", {english(-1), spanish(0.99)}, "en-US"},
        {"shown not a number", {english(std::nan("")), spanish(0.99)}, "en-US"},
        {"other within the margin", {english(0.5), spanish(0.6)}, "en-US"},
        {"other beyond the margin", {english(0.5), spanish(0.65)}, "es-MX"},
        {"blank best still counts", {english(0.5), spanish(0.9, "")}, "es-MX"},
        {"shown is the best", {spanish(0.1), english(0.9)}, "en-US"},
        {"best is a second shown candidate", {english(0.1), english(0.9, "again"), spanish(0.5)}, "en-US"},
        {"ties keep the earlier", {english(0.2), spanish(0.9), {"fr-FR", "salut", 0.9}}, "es-MX"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(liveChoice(c.candidates, "en-US"), c.shown);
    }
}

// NaN loses to a real confidence even at minus infinity, on both the primary path and the
// no-primary path. When every confidence is NaN, the primary candidate is chosen, or else the
// earlier one.
TEST(TranscriptRace, ConfidenceThatIsNotANumberRanksBelowEveryRealOne) {
    const double nan = std::nan("");
    const double lowest = -std::numeric_limits<double>::infinity();
    const Candidate french{"fr-FR", "salut", nan};
    const struct {
        const char* name;
        std::vector<Candidate> candidates;
        std::string winner;  // its locale
    } cases[] = {
        {"no primary, the first is not a number", {french, spanish(0.1)}, "es-MX"},
        {"no primary, against the lowest real confidence", {french, spanish(lowest)}, "es-MX"},
        {"no primary, none is a number: the earlier", {spanish(nan), french}, "es-MX"},
        {"primary not a number", {english(nan), spanish(0)}, "es-MX"},
        {"primary not a number, against the lowest real confidence", {english(nan), spanish(lowest)}, "es-MX"},
        {"primary not a number, nor the other", {spanish(nan), english(nan)}, "en-US"},
        {"primary real, the earlier not a number", {spanish(nan), english(-5)}, "en-US"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // ASSERT ends the case when nothing is chosen, so chosen is never dereferenced empty.
        const std::optional<Candidate> chosen = winner(c.candidates, "en-US");
        ASSERT_TRUE(chosen.has_value());
        EXPECT_EQ(chosen->localeIdentifier, c.winner);
    }

    // The shown language gives way to a real confidence beyond the margin, whatever stands
    // before it; one that is not a number never takes over.
    EXPECT_EQ(liveChoice({french, english(0.5), spanish(0.7)}, "en-US"), "es-MX");
    EXPECT_EQ(liveChoice({english(0.5), french}, "en-US"), "en-US");
}

}  // namespace
}  // namespace corvane::TranscriptRace
