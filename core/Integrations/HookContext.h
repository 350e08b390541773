// What the bridge knows of one hook call beside its JSON. Built and used in memory only.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "Foundation/Date.h"
#include "Model/TerminalInfo.h"

namespace corvane {

struct HookContext {
    std::string source{};  // the payload's source name
    std::optional<std::string> cwd{};
    std::optional<TerminalInfo> terminal{};
    std::optional<std::int32_t> agentPID{};
    Date receivedAt{};
};

}  // namespace corvane
