// Turns one Claude-style hook call (the JSON object Claude Code, and Codex in the same shape,
// pass on standard input) into the ordered agent events the companion applies to the session.
#pragma once

#include <functional>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "Foundation/Bytes.h"
#include "Foundation/Date.h"
#include "Integrations/AgentIntegration.h"
#include "Integrations/HookContext.h"
#include "Model/AgentEvent.h"
#include "Model/AgentKind.h"
#include "Model/PermissionRequest.h"

namespace corvane::ClaudeStyleHookDecoder {

// The events of one hook call, numbered upwards from the receive time's sequence base. A JSON
// array gives no events; bytes that are not JSON, or a top-level scalar, throw DecodeError.
// `gatesPermissions`: whether the agent's permission prompts are answered by the companion.
std::vector<AgentEvent> decode(const Bytes& payload, const HookContext& context, AgentKind agent,
                               bool gatesPermissions);
// The same events, with the request of a tool call the agent runs without asking its user (see
// `runsUnasked`): the agent still obeys a deny reply to it.
DecodedHookCall decodeCall(const Bytes& payload, const HookContext& context, AgentKind agent, bool gatesPermissions);

// The permission modes in which the agent runs tools without asking the user.
const std::set<std::string, std::less<>>& nonGatingModes();
// Whether the agent runs this tool without asking its user in this permission mode: every tool
// in a mode of `nonGatingModes`, the file-editing tools (see isFileEditingTool) in "acceptEdits".
bool runsUnasked(const std::optional<std::string>& permissionMode, std::string_view tool);

// The gate for one tool call. `input` is the tool's input object (anything else counts as no
// input); without a call id the id ends in a fresh random UUID. The shell tool's "command", and
// the "command" of any tool not read otherwise, is the request's command (see runsShellCommand).
PermissionRequest permissionRequest(std::string_view tool, const nlohmann::json& input, Date at,
                                    const std::optional<std::string>& callID);

}  // namespace corvane::ClaudeStyleHookDecoder
