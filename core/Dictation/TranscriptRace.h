// Choosing between recognisers running for two languages side by side: which language's
// transcript to show while speaking, and which to deliver at the end. Another language takes
// over only when it is more confident by more than a margin.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace corvane::TranscriptRace {

struct Candidate {
    std::string localeIdentifier{};
    std::string text{};
    double confidence = 0;  // higher is better; one that is not a number ranks below every other

    bool operator==(const Candidate&) const = default;
};

inline constexpr double takeoverMargin = 0.1;

// The candidate to deliver among those with text that is not blank: the primary language's
// first one, unless its confidence plus `takeoverMargin` is below the best's; the best (the
// earliest on equal confidence) when the primary has none; nothing when every text is blank.
std::optional<Candidate> winner(const std::vector<Candidate>& candidates, std::string_view primary);

// The locale to show: `showing` unless the shown language is present with a confidence above 0
// and the best candidate (blank texts included) beats it by more than `takeoverMargin`.
std::string liveChoice(const std::vector<Candidate>& candidates, std::string_view showing);

}  // namespace corvane::TranscriptRace
