// The heights the panel stack is measured with: the stack, its two side columns, and the heights
// that regions allowed to shrink (yielding regions) may give up; from them, the room a yielding
// region gets within a height budget. Layouts measured by several views are merged into one.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace corvane {

struct PanelStackLayout {
    enum class Region { fullWidth, leading, trailing };

    std::optional<std::string> tab{};  // the tab whose content this layout measures
    double stack = 0;                  // height of the panel stack
    double leadingColumn = 0;          // height of the leading side column
    double trailingColumn = 0;         // height of the trailing side column
    double yieldingFullWidth = 0;      // height that full-width content may give up
    double yieldingLeading = 0;        // height that content of the leading column may give up
    double yieldingTrailing = 0;       // height that content of the trailing column may give up

    bool operator==(const PanelStackLayout&) const = default;

    // The layout of a stack of the height measured for a tab (the field `stack` takes the name the
    // factory would otherwise have).
    static PanelStackLayout stacked(double height, std::string tab);
    // A side column of the height; the empty layout for `fullWidth`.
    static PanelStackLayout column(Region region, double height);
    static PanelStackLayout yielding(double height);

    // Folds another layout in: the first tab stays, heights take the larger value, yielding
    // heights add up.
    void merge(const PanelStackLayout& other);
    // Moves the full-width yielding height into a column's (nothing for `fullWidth`).
    void claimYielding(Region region);
    // The room a yielding region gets within `budget` while `tab` shows, rounded to 1/64 point
    // and never negative; positive infinity when this layout measures another tab or no stack.
    double yieldingRoom(Region region, double budget, std::string_view tab) const;
};

}  // namespace corvane
