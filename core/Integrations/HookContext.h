// What the bridge knows of one hook call beside its JSON, and which project the call belongs to.
// Built and used in memory only.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "Foundation/Date.h"
#include "Foundation/Locations.h"
#include "Model/TerminalInfo.h"

namespace corvane {

struct HookContext {
    std::string source{};  // the payload's source name
    std::optional<std::string> cwd{};
    std::optional<TerminalInfo> terminal{};
    std::optional<std::int32_t> agentPID{};
    Date receivedAt{};
    // The agent's project folder as the agent named it to the hook tool, when it did.
    std::optional<std::string> agentProjectRoot{};
    // The agent's own folders as its environment named them to the hook tool.
    Locations::AgentFolderValues agentFolders{};

    // The folder of the project this call belongs to, whose policy files judge it: the project
    // folder the agent names, else `workingFolder` (the folder the call says it runs in), the
    // first of them that is an absolute path; nothing when neither is. An agent's shell may move
    // into any folder of the project or beyond it; the project stays where the agent names it.
    std::optional<std::string> projectRoot(const std::optional<std::string>& workingFolder) const;
    // The folder of the project whose session the call reports on: `projectRoot`, or its main
    // checkout when it is a linked git worktree (see ProjectCheckout), so that a session in a
    // worktree of the project is the project's.
    std::optional<std::string> sessionProject(const std::optional<std::string>& workingFolder) const;
};

}  // namespace corvane
