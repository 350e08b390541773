#include <gtest/gtest.h>

#include "Integrations/HookContext.h"

namespace corvane {
namespace {

// The project of a hook call: where the agent names it, else where the call says it runs; never a
// folder that would be read relative to the reader's own.
TEST(HookContext, TheProjectIsTheAgentsWhereverItsShellHasGone) {
    struct Case {
        const char* name;
        std::optional<std::string> agentProjectRoot;
        std::optional<std::string> workingFolder;
        std::optional<std::string> expected;
    };
    const std::vector<Case> cases = {
        {"the agent's, after its shell moved into the project", "/home/dev/proj", "/home/dev/proj/sub",
         "/home/dev/proj"},
        {"the agent's, after its shell left the project", "/home/dev/proj", "/tmp", "/home/dev/proj"},
        {"the agent's, with no working folder", "/home/dev/proj", std::nullopt, "/home/dev/proj"},
        {"the working folder when the agent names none", std::nullopt, "/home/dev/proj/sub", "/home/dev/proj/sub"},
        {"the working folder when the agent's is empty", "", "/home/dev/proj", "/home/dev/proj"},
        {"the working folder when the agent's is relative", "proj", "/home/dev/proj", "/home/dev/proj"},
        {"none from a relative working folder", std::nullopt, "proj/sub", std::nullopt},
        {"none from an empty working folder", std::nullopt, "", std::nullopt},
        {"none at all", std::nullopt, std::nullopt, std::nullopt},
        {"taken as given, not resolved", "/home/dev/./proj/", "/elsewhere", "/home/dev/./proj/"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const HookContext context{.source = "claude-code", .cwd = "/ignored", .agentProjectRoot = c.agentProjectRoot};
        EXPECT_EQ(context.projectRoot(c.workingFolder), c.expected);
    }
}

}  // namespace
}  // namespace corvane
