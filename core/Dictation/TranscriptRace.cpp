#include "Dictation/TranscriptRace.h"

#include <algorithm>
#include <cmath>

#include "Foundation/Text.h"

namespace corvane::TranscriptRace {

namespace {

// A confidence that is not a number ranks below every real one, and equal to another such.
bool moreConfident(double confidence, double than) {
    if (std::isnan(than)) return !std::isnan(confidence);
    return confidence > than;
}

// The first candidate of highest confidence; null for an empty list.
template <class Iterator>
const Candidate* mostConfident(Iterator begin, Iterator end) {
    const Candidate* best = nullptr;
    for (auto it = begin; it != end; ++it) {
        const Candidate& candidate = **it;
        if (!best || moreConfident(candidate.confidence, best->confidence)) best = &candidate;
    }
    return best;
}

// Compared exactly as the rule reads, in doubles: the challenger takes over only when the
// holder's confidence plus the margin is strictly below its own. A holder whose confidence is
// not a number is below any challenger's real one.
bool takesOver(const Candidate& challenger, const Candidate& holder) {
    if (std::isnan(holder.confidence)) return !std::isnan(challenger.confidence);
    return holder.confidence + takeoverMargin < challenger.confidence;
}

}  // namespace

std::optional<Candidate> winner(const std::vector<Candidate>& candidates, std::string_view primary) {
    std::vector<const Candidate*> kept;
    for (const Candidate& candidate : candidates) {
        if (!Text::trimBlanksAndNewlines(candidate.text).empty()) kept.push_back(&candidate);
    }
    if (kept.empty()) return std::nullopt;
    const Candidate& best = *mostConfident(kept.begin(), kept.end());
    const auto primaryCandidate =
        std::find_if(kept.begin(), kept.end(), [&](const Candidate* c) { return c->localeIdentifier == primary; });
    if (primaryCandidate == kept.end()) return best;
    return takesOver(best, **primaryCandidate) ? best : **primaryCandidate;
}

std::string liveChoice(const std::vector<Candidate>& candidates, std::string_view showing) {
    const auto shown = std::find_if(candidates.begin(), candidates.end(),
                                    [&](const Candidate& c) { return c.localeIdentifier == showing; });
    if (shown == candidates.end() || !(shown->confidence > 0)) return std::string(showing);
    std::vector<const Candidate*> all;
    all.reserve(candidates.size());
    for (const Candidate& candidate : candidates) all.push_back(&candidate);
    const Candidate& best = *mostConfident(all.begin(), all.end());
    if (best.localeIdentifier != showing && takesOver(best, *shown)) return best.localeIdentifier;
    return std::string(showing);
}

}  // namespace corvane::TranscriptRace
