// Where an agent session runs, as the hook relay tool finds it in its environment.
#pragma once

#include <optional>
#include <string>

#include "Foundation/Json.h"

namespace corvane {

struct TerminalInfo {
    std::string app{};  // the terminal program's name as it announces itself
    std::optional<std::string> tty{};
    std::optional<std::string> sessionID{};  // the terminal's own id of its session or pane
    std::optional<std::string> windowTitle{};

    bool operator==(const TerminalInfo&) const = default;
};

void fromJson(const JsonReader& r, TerminalInfo& out);
void toJson(JsonWriter& w, const TerminalInfo& value);

}  // namespace corvane
