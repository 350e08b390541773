// What came of moving shelf files to a folder the user chose: the names moved and which failed,
// with the one line that reports the failures.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace corvane {

struct TrayRelocationResult {
    struct Failure {
        std::string name;
        std::string reason;
        bool operator==(const Failure&) const = default;
    };

    std::vector<std::string> moved;
    std::vector<Failure> failures;
    std::string destination;  // the destination folder as shown to the user

    // "Couldn't move x.png to Desktop: Permission denied", or for several "Couldn't move 2 items
    // to Desktop. x.png: Permission denied", naming the first failure only; nothing when none
    // failed.
    std::optional<std::string> message() const;

    bool operator==(const TrayRelocationResult&) const = default;
};

}  // namespace corvane
