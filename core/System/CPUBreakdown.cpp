/*
 * Lays out the system widget's CPU breakdown: shares turns per-group seconds into percent of the
 * machine's capacity, fold cuts ranked lines to a line count with a leftover line for the rest,
 * and lines, name and leftoverName all read the last fit, the one for the most lines. fitted drops
 * the fits beyond a line count, so that count's layout becomes the last fit. displayedPercents
 * turns the last fit's shares into integers that add up towards the rounded headline.
 */
#include "System/CPUBreakdown.h"

#include <algorithm>
#include <cmath>
#include <numeric>

#include "Foundation/Numeric.h"
#include "System/Percent.h"

namespace corvane {

namespace {

// The id the leftover line carries, since it has no group to give a key.
constexpr std::string_view kLeftoverID = "leftover";

double sumOfShares(const std::vector<CPUBreakdown::Line>& lines) {
    double sum = 0;
    for (const CPUBreakdown::Line& line : lines) sum += line.share;
    return sum;
}

}  // namespace

std::string CPUBreakdown::Line::id() const {
    const ProcessGroup* owner = group();
    return owner ? owner->key() : std::string(kLeftoverID);
}

const ProcessGroup* CPUBreakdown::Line::group() const {
    const Kind::Group* line = std::get_if<Kind::Group>(&kind.value());
    return line ? &line->group : nullptr;
}

const std::vector<CPUBreakdown::Line>& CPUBreakdown::lines() const {
    // An empty list that outlives the call, so a reference can be returned when there are no fits.
    static const std::vector<Line> none;
    return fits.empty() ? none : fits.back().lines;
}

bool CPUBreakdown::leftoverHoldsApps() const { return !fits.empty() && fits.back().leftoverHoldsApps; }

std::string_view CPUBreakdown::leftoverName() const {
    return leftoverHoldsApps() ? everythingElseName : backgroundName;
}

std::string CPUBreakdown::name(const Line& line) const {
    const ProcessGroup* owner = line.group();
    return owner ? owner->name : std::string(leftoverName());
}

PerGroup CPUBreakdown::shares(const PerGroup& seconds, double window, int processors) {
    PerGroup result;
    if (!(window > 0) || processors <= 0) return result;
    // Processor-seconds in the window: 2 seconds on 4 processors give 8, so 2 seconds used is 25
    // percent.
    const double capacity = window * processors;
    for (const auto& [group, used] : seconds) {
        if (std::isfinite(used) && used > 0) result.emplace(group, used / capacity * 100);
    }
    return result;
}

CPUBreakdown CPUBreakdown::fitted(int maxLines) const {
    if (maxLines < 0) maxLines = 0;
    // Entry k - 1 is the layout for k lines, so keeping the first maxLines fits makes the last one
    // the layout for maxLines; a negative count keeps none.
    if (static_cast<std::size_t>(maxLines) >= fits.size()) return *this;
    return CPUBreakdown{headline, std::vector<Fit>(fits.begin(), fits.begin() + maxLines)};
}

std::int64_t CPUBreakdown::displayedPercent(double value) {
    return Numeric::roundedHalfAwayFromZero(clampedPercent(value)).value_or(0);
}

std::vector<std::int64_t> CPUBreakdown::displayedPercents() const {
    const std::vector<Line>& shown = lines();
    std::vector<std::int64_t> bases(shown.size(), 0);
    std::vector<double> fractions(shown.size(), 0.0);
    for (std::size_t i = 0; i < shown.size(); ++i) {
        const double share = shown[i].share;
        // Negative, NaN, infinite or beyond every integer: counts as 0.
        const std::optional<std::int64_t> base = share >= 0 ? Numeric::floored(share) : std::nullopt;
        if (!base) continue;
        bases[i] = *base;
        fractions[i] = share - static_cast<double>(*base);
    }

    // What the lines lack of the shown headline; once it is not positive, further bases only
    // lower it, so stop before it can overflow.
    std::int64_t remainder = displayedPercent(headline);
    for (std::int64_t base : bases) {
        if (remainder <= 0) break;
        remainder -= base;
    }
    if (remainder <= 0) return bases;

    std::vector<std::size_t> order(shown.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    // Largest fraction first, stable so equal fractions keep line order; in the example 30.7 takes
    // the remaining point and shows 31, so the lines show 50 in all.
    std::stable_sort(order.begin(), order.end(),
                     [&fractions](std::size_t a, std::size_t b) { return fractions[a] > fractions[b]; });
    for (std::size_t index : order) {
        // A fraction under one half is never rounded up, so the lines may stay short of the
        // headline.
        if (remainder == 0 || fractions[index] < 0.5) break;
        ++bases[index];
        --remainder;
    }
    return bases;
}

CPUBreakdown::Fit CPUBreakdown::fold(const std::vector<Line>& lines, double headline, std::size_t maxLines) {
    std::vector<Line> kept = lines;
    bool dropped = false;
    if (!kept.empty()) {
        for (;;) {
            const double rest = headline - sumOfShares(kept);
            // A rest of at least one point needs a leftover line, which counts against maxLines;
            // the lowest-ranked lines, at the end, are dropped until both fit. Three lines with a
            // rest of 5 and maxLines 3 drop the third.
            if (kept.size() + (rest >= 1 ? 1 : 0) <= maxLines) break;
            kept.pop_back();
            dropped = true;
            // With every line dropped, the fit has no lines at all, not even a leftover line, but
            // still marks applications as hidden.
            if (kept.empty()) return Fit{{}, true};
        }
    }
    double rest = headline - sumOfShares(kept);
    // Shares above the headline leave a negative rest, and a NaN headline a NaN one; either
    // becomes 0, so no leftover line is added.
    if (!(rest >= 0)) rest = 0;
    if (rest >= 1) kept.push_back(Line{Line::Kind::Leftover{}, rest});
    return Fit{std::move(kept), dropped};
}

}  // namespace corvane
