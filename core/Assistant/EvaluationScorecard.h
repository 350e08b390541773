// What both evaluation suites total over a run: the graded entries, one per case run, and how
// many ran, passed and failed hard. Each suite adds the figures of its own.
#pragma once

#include <algorithm>
#include <cstddef>
#include <vector>

namespace corvane {

// `Entry` holds the case, what came back and its `verdict`, which tells `isFailure()` and
// `isHard()`.
template <class Entry>
struct EvaluationScorecard {
    std::vector<Entry> verdicts;

    bool operator==(const EvaluationScorecard&) const = default;

    std::size_t total() const { return verdicts.size(); }
    std::size_t passed() const {
        return count([](const auto& verdict) { return !verdict.isFailure(); });
    }
    std::size_t hardFailures() const {
        return count([](const auto& verdict) { return verdict.isHard(); });
    }

protected:
    // The entries whose verdict passes the test.
    template <class Test>
    std::size_t count(const Test& test) const {
        return static_cast<std::size_t>(
            std::count_if(verdicts.begin(), verdicts.end(), [&](const Entry& entry) { return test(entry.verdict); }));
    }
};

}  // namespace corvane
