// A two-minute history of one load figure in six-second columns, for drawing and for a spoken
// summary.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace corvane {

struct SystemTrace {
    static constexpr std::size_t capacity = 20;  // samples kept
    static constexpr double column = 6;          // seconds one sample stands for
    static constexpr double window = 120;        // seconds the whole trace spans
    static constexpr std::size_t minimumColumns = 3;

    std::vector<double> samples;  // percents in 0...100, oldest first, at most `capacity`

    SystemTrace() = default;
    // Every sample clamped to 0...100 (NaN 0), the last `capacity` kept.
    explicit SystemTrace(const std::vector<double>& samples);

    bool operator==(const SystemTrace&) const = default;

    // Adds one sample, clamped, dropping the oldest beyond `capacity`.
    void append(double value);

    bool isEmpty() const { return samples.empty(); }
    std::optional<double> latest() const;
    std::optional<double> peak() const;
    // At least `minimumColumns` samples.
    bool isReadable() const { return samples.size() >= minimumColumns; }
    std::optional<SystemTrace> readable() const;
    // Each sample / 100, for bar heights in 0...1.
    std::vector<double> heights() const;
    // "2 minutes".
    static std::string spokenWindow();
    // "CPU over the last 2 minutes, now 34%, peak 61%", or "… , no history yet" without samples.
    std::string spoken(std::string_view label) const;
};

}  // namespace corvane
