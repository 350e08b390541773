/*
 * Ranks each group's share into a CPUBreakdown while keeping the order steady from one call to the
 * next. rank scales the shares down to the headline, keeps those of at least the threshold, orders
 * them with stableOrder against the previous call's candidateOrder, then folds the top maximumApps
 * for every line count from 1 to maximumLines. candidateOrder and heldApps carry over between
 * calls, and forget clears both so the next rank starts afresh. Through heldApps, a line count
 * whose leftover line held applications keeps it so on later calls until forget.
 */
#include "System/CPUBreakdownRanker.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <utility>

#include "Foundation/Text.h"

namespace corvane {

namespace {

using Line = CPUBreakdown::Line;
using Places = std::unordered_map<std::string, std::size_t>;

// The place of a line missing from the previous order, which sorts it after every placed line.
constexpr std::size_t kUnplaced = std::numeric_limits<std::size_t>::max();

// A share as the ordering reads it: NaN below every other value, so no comparison is undecided.
double orderingShare(double share) { return std::isnan(share) ? -std::numeric_limits<double>::infinity() : share; }

// What `precedes` compares, worked out once per line.
struct OrderKey {
    // The line's index in the previous order, or kUnplaced.
    std::size_t place;
    double share;
    std::string name;  // lower-cased; empty for the leftover line
    std::string id;
};

OrderKey orderKey(const Line& line, const Places& place) {
    std::string id = line.id();
    const auto found = place.find(id);
    const ProcessGroup* group = line.group();
    return OrderKey{found == place.end() ? kUnplaced : found->second, orderingShare(line.share),
                    group ? Text::lowercased(group->name) : std::string(), std::move(id)};
}

// std::string compares bytes as unsigned, which for UTF-8 is code-point order.
bool goesBefore(const OrderKey& a, const OrderKey& b) {
    // A previous place comes first, then the larger share, then the name, then the id, so two
    // lines with different ids never tie.
    if (a.place != b.place) return a.place < b.place;
    if (a.share != b.share) return a.share > b.share;
    if (a.name != b.name) return a.name < b.name;
    return a.id < b.id;
}

Places placesOf(const std::vector<std::string>& previous) {
    Places place;
    for (std::size_t i = 0; i < previous.size(); ++i) place.emplace(previous[i], i);  // first occurrence wins
    return place;
}

}  // namespace

bool CPUBreakdownRanker::precedes(const Line& a, const Line& b, const Places& place) {
    return goesBefore(orderKey(a, place), orderKey(b, place));
}

std::vector<Line> CPUBreakdownRanker::stableOrder(std::vector<Line> lines, const std::vector<std::string>& previous) {
    const Places place = placesOf(previous);
    std::vector<OrderKey> keys;
    keys.reserve(lines.size());
    for (const Line& line : lines) keys.push_back(orderKey(line, place));

    std::vector<std::size_t> remaining(lines.size());
    for (std::size_t i = 0; i < remaining.size(); ++i) remaining[i] = i;
    std::vector<Line> result;
    result.reserve(lines.size());
    while (!remaining.empty()) {
        // Each round takes the largest remaining share as the leader and picks, among the lines
        // near it, the one goesBefore puts first. With previous order [a, b] and shares 20.5 for a
        // and 21.2 for b, a is near (20.5 > 20.2) and keeps first place; were b at 22, it would go
        // first.
        double leader = -std::numeric_limits<double>::infinity();
        for (std::size_t i : remaining) leader = std::max(leader, keys[i].share);
        // Near the leader: strictly within the hysteresis, or level with it (which also covers an
        // infinite leader, where the subtraction leaves nothing above it).
        std::optional<std::size_t> chosen;
        for (std::size_t position = 0; position < remaining.size(); ++position) {
            const OrderKey& key = keys[remaining[position]];
            const bool near = key.share > leader - CPUBreakdown::hysteresis || key.share == leader;
            if (near && (!chosen || goesBefore(key, keys[remaining[*chosen]]))) chosen = position;
        }
        // Some line is always chosen: the leader's own line is level with the leader.
        result.push_back(std::move(lines[remaining[*chosen]]));
        remaining.erase(remaining.begin() + static_cast<std::ptrdiff_t>(*chosen));
    }
    return result;
}

CPUBreakdown CPUBreakdownRanker::rank(const PerGroup& shares, double headline) {
    // The headline is held to 0 to 100, NaN counting as 0.
    const double h = std::isnan(headline) ? 0 : std::clamp(headline, 0.0, 100.0);

    double sum = 0;
    for (const auto& [group, share] : shares) {
        if (std::isfinite(share) && share > 0) sum += share;
    }
    // Shares are scaled only down, when they sum above the headline: two groups at 60 under a
    // headline of 90 scale by 0.75 to 45 each.
    const double factor = sum > 0 && h < sum ? h / sum : 1.0;

    std::vector<Line> candidates;
    for (const auto& [group, share] : shares) {
        if (!(std::isfinite(share) && share > 0)) continue;
        const double scaled = share * factor;
        // The threshold applies after scaling, so a group can fall below it only because the sum
        // exceeded the headline.
        if (scaled >= CPUBreakdown::threshold) candidates.push_back(Line{Line::Kind::Group{group}, scaled});
    }

    std::vector<Line> ordered = stableOrder(std::move(candidates), candidateOrder);
    // The full order, including lines beyond the top ones, becomes the places the next call keeps.
    candidateOrder.clear();
    for (const Line& line : ordered) candidateOrder.push_back(line.id());

    const std::size_t topCount = std::min(ordered.size(), CPUBreakdown::maximumApps);
    const std::vector<Line> top(ordered.begin(), ordered.begin() + static_cast<std::ptrdiff_t>(topCount));
    // Ranked lines beyond maximumApps are never shown, so every fit's leftover line then holds
    // applications.
    const bool hiddenCandidates = ordered.size() > top.size();

    CPUBreakdown breakdown{h, {}};
    std::vector<bool> held;
    for (std::size_t k = 1; k <= CPUBreakdown::maximumLines; ++k) {
        CPUBreakdown::Fit fit = CPUBreakdown::fold(top, h, k);
        // The previous call's flag for the same line count is ORed in, and the result is stored
        // for the next call, so once true it stays true until forget.
        fit.leftoverHoldsApps = fit.leftoverHoldsApps || hiddenCandidates || (heldApps.size() >= k && heldApps[k - 1]);
        held.push_back(fit.leftoverHoldsApps);
        breakdown.fits.push_back(std::move(fit));
    }
    heldApps = std::move(held);
    return breakdown;
}

// Forgets the order and the held flags, so the next rank orders by share and name alone.
void CPUBreakdownRanker::forget() {
    candidateOrder.clear();
    heldApps.clear();
}

}  // namespace corvane
