// What came of bringing dropped files into the tray: how many were added and which failed, with
// the one line that reports the failures.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace corvane {

struct TrayIngestResult {
    struct Failure {
        std::string name;
        std::string reason;
        bool operator==(const Failure&) const = default;
    };

    std::int64_t added = 0;
    std::vector<Failure> failures;

    // "Couldn't add x.png: Permission denied", or for several "Couldn't add 3 items — x.png:
    // Permission denied", naming the first failure only; nothing when none failed.
    std::optional<std::string> message() const;

    bool operator==(const TrayIngestResult&) const = default;
};

}  // namespace corvane
