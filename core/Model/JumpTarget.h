// What is needed to bring a session's terminal to the front; merged field by field into the
// session as hook calls reveal more of it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "Foundation/Json.h"

namespace corvane {

struct JumpTarget {
    std::optional<std::string> terminalApp{};  // as in TerminalInfo::app
    std::optional<std::string> tty{};
    std::optional<std::string> tmuxPane{};
    std::optional<std::string> bundleID{};
    std::optional<std::int32_t> agentPID{};

    bool operator==(const JumpTarget&) const = default;
};

void fromJson(const JsonReader& r, JumpTarget& out);
void toJson(JsonWriter& w, const JumpTarget& value);

}  // namespace corvane
