/*
 * Builds layouts from single measurements, folds them together, and answers how much height a
 * yielding region may take. yieldingRoom reads the totals left by merge and claimYielding.
 */
#include "Island/PanelStackLayout.h"

#include <cmath>
#include <limits>

namespace corvane {

namespace {

// The larger value; a NaN loses to a number.
double larger(double a, double b) { return std::fmax(a, b); }

// The room rounded to the nearest 1/64 point, halves away from zero.
double toSixtyFourths(double room) { return std::round(room * 64.0) / 64.0; }

}  // namespace

PanelStackLayout PanelStackLayout::stacked(double height, std::string tab) {
    PanelStackLayout layout;
    layout.tab = std::move(tab);
    layout.stack = height;
    return layout;
}

PanelStackLayout PanelStackLayout::column(Region region, double height) {
    PanelStackLayout layout;
    if (region == Region::leading) layout.leadingColumn = height;
    if (region == Region::trailing) layout.trailingColumn = height;
    return layout;
}

PanelStackLayout PanelStackLayout::yielding(double height) {
    PanelStackLayout layout;
    layout.yieldingFullWidth = height;
    return layout;
}

void PanelStackLayout::merge(const PanelStackLayout& other) {
    // The first layout that has a tab keeps it. fmax lets a measured height replace a NaN.
    if (!tab) tab = other.tab;
    stack = larger(stack, other.stack);
    leadingColumn = larger(leadingColumn, other.leadingColumn);
    trailingColumn = larger(trailingColumn, other.trailingColumn);
    // Yielding heights add up, so two views that each yield 40 give 80.
    yieldingFullWidth += other.yieldingFullWidth;
    yieldingLeading += other.yieldingLeading;
    yieldingTrailing += other.yieldingTrailing;
}

void PanelStackLayout::claimYielding(Region region) {
    if (region == Region::fullWidth) return;
    (region == Region::leading ? yieldingLeading : yieldingTrailing) += yieldingFullWidth;
    yieldingFullWidth = 0;
}

double PanelStackLayout::yieldingRoom(Region region, double budget, std::string_view shownTab) const {
    // A layout of another tab, one with no tab, or one whose stack is zero, negative or NaN sets
    // no limit.
    if (!tab || *tab != shownTab || !(stack > 0)) return std::numeric_limits<double>::infinity();
    double room = 0;
    if (region == Region::fullWidth) {
        // Example: a budget of 500, a stack of 300 and a yielding height of 120 leave 500 − 180 =
        // 320.
        room = budget - std::fmax(0.0, stack - yieldingFullWidth);
    } else {
        const bool leading = region == Region::leading;
        const double own = leading ? leadingColumn : trailingColumn;
        const double other = leading ? trailingColumn : leadingColumn;
        const double ownYielding = leading ? yieldingLeading : yieldingTrailing;
        // Example for leading, with stack 300, columns 200 and 150, yielding 80 and budget 500:
        // above is 100, base is 400, and room is 400 − 120 = 280. The taller column sets what sits
        // above both columns.
        const double above = stack - std::fmax(own, other);
        double base = above < 0 ? budget : budget - above;
        base = std::fmax(base, other);
        room = base - std::fmax(0.0, own - ownYielding);
    }
    if (!(room > 0)) return 0;  // negative, or not a number
    return toSixtyFourths(room);
}

}  // namespace corvane
