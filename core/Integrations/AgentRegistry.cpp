/*
 * Gives the shared adapter registry its two adapters, Claude Code's and Codex's, through the
 * registry's `of`.
 */
#include "Integrations/AgentRegistry.h"

#include "Integrations/AgentIntegration.h"
#include "Integrations/ClaudeCodeIntegration.h"
#include "Integrations/CodexIntegration.h"

namespace corvane {

template <>
const AgentRegistry& AgentRegistry::shared() {
    return of<ClaudeCodeIntegration, CodexIntegration>();
}

}  // namespace corvane
