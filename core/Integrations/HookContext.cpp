#include "Integrations/HookContext.h"

#include "Foundation/Path.h"
#include "Policy/ProjectCheckout.h"

namespace corvane {

std::optional<std::string> HookContext::projectRoot(const std::optional<std::string>& workingFolder) const {
    // An empty or relative folder would be read relative to the reader's own working folder.
    for (const std::optional<std::string>* folder : {&agentProjectRoot, &workingFolder}) {
        if (*folder && Path::isAbsolute(**folder)) return *folder;
    }
    return std::nullopt;
}

std::optional<std::string> HookContext::sessionProject(const std::optional<std::string>& workingFolder) const {
    const std::optional<std::string> root = projectRoot(workingFolder);
    if (!root) return std::nullopt;
    return ProjectCheckout::project(*root);
}

}  // namespace corvane
