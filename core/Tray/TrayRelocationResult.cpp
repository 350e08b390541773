#include "Tray/TrayRelocationResult.h"

#include "Foundation/Text.h"

namespace corvane {

std::optional<std::string> TrayRelocationResult::message() const {
    if (failures.empty()) return std::nullopt;
    const Failure& first = failures.front();
    std::string line = "Couldn't move ";
    if (failures.size() == 1) {
        line += first.name + " to " + destination + ": ";
    } else {
        line += std::to_string(failures.size()) + " items to " + destination + ". " + first.name + ": ";
    }
    line += first.reason;
    // File and folder names are bytes; the line shown is text.
    return Text::sanitized(line);
}

}  // namespace corvane
