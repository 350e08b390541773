// The agent adapters by source name. The shared registry holds Claude Code and Codex.
//
// Safe to read from several threads at once (the bridge server looks adapters up on its decoding
// threads); a registry that threads share is not changed.
#pragma once

#include "Integrations/AgentIntegration.h"
#include "Integrations/SourceRegistry.h"

namespace corvane {

using AgentRegistry = SourceRegistry<AgentIntegration>;

template <>
const AgentRegistry& AgentRegistry::shared();

}  // namespace corvane
