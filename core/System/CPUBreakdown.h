// The CPU breakdown the system widget shows under its headline percentage: up to three owners and
// one line for everything else, laid out in advance for one to four lines.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "System/ProcessGroup.h"

namespace corvane {

struct CPUBreakdown {
    struct Line {
        class Kind {
        public:
            // A group's own line (an application line, whatever the group's kind).
            struct Group {
                ProcessGroup group;
                bool operator==(const Group&) const = default;
            };
            // The line that stands for everything else.
            struct Leftover {
                bool operator==(const Leftover&) const = default;
            };
            using Case = std::variant<Group, Leftover>;

            Kind(Case value) : value_(std::move(value)) {}  // NOLINT(google-explicit-constructor): a case is a kind
            template <class C>
            requires std::is_constructible_v<Case, C> &&(!std::is_same_v<std::decay_t<C>, Case>)Kind(C value)
                : Kind(Case(std::move(value))) {}  // NOLINT(google-explicit-constructor)

            const Case& value() const { return value_; }
            bool operator==(const Kind&) const = default;

        private:
            Case value_;
        };

        Kind kind;
        double share = 0;  // percent of the whole machine's capacity

        bool operator==(const Line&) const = default;

        // "leftover", or the group's key.
        std::string id() const;
        // The line's group; nothing for the leftover line.
        const ProcessGroup* group() const;
        bool isLeftover() const { return group() == nullptr; }
    };

    // The lines for at most k lines: applications first, the leftover line last when present.
    struct Fit {
        std::vector<Line> lines;
        bool leftoverHoldsApps = false;  // the leftover line also stands for hidden applications

        bool operator==(const Fit&) const = default;
    };

    static constexpr double threshold = 1.0;   // least share of an application line, in points
    static constexpr double hysteresis = 1.0;  // a line this near the leader keeps its place
    static constexpr std::size_t maximumApps = 3;
    static constexpr std::size_t maximumLines = 4;
    static constexpr std::string_view backgroundName = "macOS & background";
    static constexpr std::string_view everythingElseName = "Everything else";

    double headline = 0;    // whole-machine percent, 0 to 100
    std::vector<Fit> fits;  // entry k - 1 is the layout for at most k lines

    bool operator==(const CPUBreakdown&) const = default;

    // Those of the last fit (no lines and false without fits).
    const std::vector<Line>& lines() const;
    bool leftoverHoldsApps() const;
    bool isEmpty() const { return lines().empty(); }
    // "Everything else" while the leftover line holds applications, else "macOS & background".
    std::string_view leftoverName() const;
    // The line's group name, or the leftover line's name.
    std::string name(const Line& line) const;

    // Percent of the whole machine per group: seconds / (window x processors) x 100, for groups
    // with finite positive seconds; empty when the window or the processor count is not positive.
    static PerGroup shares(const PerGroup& seconds, double window, int processors);

    // The breakdown cut to at most `maxLines` lines (the fits beyond it dropped).
    CPUBreakdown fitted(int maxLines) const;

    // The integer percent to show for each line, in line order: shares rounded down, then raised
    // by one, largest fraction first, towards the shown headline while fractions reach one half.
    // A share that is negative, not finite or beyond any integer counts as 0.
    std::vector<std::int64_t> displayedPercents() const;
    // The integer percent to show for one figure: clamped to 0...100 (NaN 0), halves away from 0.
    static std::int64_t displayedPercent(double value);

    // The ranked `lines` (at most maximumApps) laid out in at most `maxLines` lines under the
    // headline: lowest-ranked lines dropped until they fit with a leftover line for a rest of at
    // least one point; `leftoverHoldsApps` tells whether one was dropped.
    static Fit fold(const std::vector<Line>& lines, double headline, std::size_t maxLines);
};

}  // namespace corvane
