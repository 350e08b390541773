#include "Tray/TrayIngestResult.h"

#include "Foundation/Text.h"

namespace corvane {

std::optional<std::string> TrayIngestResult::message() const {
    if (failures.empty()) return std::nullopt;
    const Failure& first = failures.front();
    std::string line = "Couldn't add ";
    if (failures.size() > 1) line += std::to_string(failures.size()) + " items — ";
    line += first.name + ": " + first.reason;
    // File names are bytes; the line shown is text.
    return Text::sanitized(line);
}

}  // namespace corvane
