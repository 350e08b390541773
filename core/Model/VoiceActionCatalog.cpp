/*
 * Holds the seven voice action descriptions in one function-local static vector, built on first
 * use and shared by every lookup. The named accessors index that vector through a private enum
 * whose order must match it. The tool-name lookups instead scan it in order, comparing whole
 * names.
 */
#include "Model/VoiceActionCatalog.h"

#include <cstddef>

namespace corvane::VoiceActionCatalog {

namespace {

// Each enumerator is an index into the vector in descriptions(). Adding, removing or reordering an
// entry there without the same change here makes an accessor return another action's description
// or index past the end.
enum Position : std::size_t { kClipboard, kAudioOutput, kAgent, kShortcut, kOpen, kVolume, kMedia };

}  // namespace

const std::vector<VoiceAction>& descriptions() {
    // Built once, with C++ guaranteeing thread-safe initialization, and kept to program exit, so
    // the references and pointers handed out stay valid. Each entry fills the fields in
    // declaration order: tool name, summary, parameters, risk-floor reason, exact-rule summary.
    static const std::vector<VoiceAction> actions{
        {"Voice.Clipboard",
         "Copy something earlier again, by its text, its source app, or its position.",
         {"query", "index"},
         std::nullopt,
         "Anything copied from this app"},
        {"Voice.AudioOutput",
         "Move system sound output to a named device.",
         {"device"},
         std::nullopt,
         "Only sound moving to this device"},
        {"Voice.Agent",
         "Send a spoken instruction to a coding agent.",
         {"prompt", "session"},
         "sends a spoken instruction to a coding agent",
         std::string(VoiceAction::defaultExactRuleSummary)},
        {"Voice.Shortcut",
         "Run one of your Shortcuts by name.",
         {"name"},
         "runs a Shortcut, and a Shortcut's steps can be changed after you allow it",
         "Only this exact Shortcut, whatever it is changed to"},
        {"Voice.Open", "Open an app or a website by name.", {"name"}, std::nullopt, "Opening this, any time"},
        {"Voice.Volume",
         "Set the system volume to a percentage.",
         {"level"},
         std::nullopt,
         "Setting the volume, any level"},
        {"Voice.Media", "Play, pause or skip what is playing.", {"command"}, std::nullopt, "Any transport control"},
    };
    return actions;
}

const VoiceAction& clipboard() { return descriptions()[kClipboard]; }
const VoiceAction& audioOutput() { return descriptions()[kAudioOutput]; }
const VoiceAction& agent() { return descriptions()[kAgent]; }
const VoiceAction& shortcut() { return descriptions()[kShortcut]; }
const VoiceAction& open() { return descriptions()[kOpen]; }
const VoiceAction& volume() { return descriptions()[kVolume]; }
const VoiceAction& media() { return descriptions()[kMedia]; }

// A prefix test only, so a name such as "Voice.Other" passes here while action() finds nothing for
// it.
bool isVoiceTool(std::string_view toolName) { return toolName.starts_with(prefix); }

const VoiceAction* action(std::string_view toolName) {
    // Seven entries, scanned front to back; with duplicate tool names the earlier entry wins.
    for (const VoiceAction& candidate : descriptions()) {
        if (candidate.toolName == toolName) return &candidate;
    }
    return nullptr;
}

std::optional<std::string> riskFloorReason(std::string_view toolName) {
    const VoiceAction* found = action(toolName);
    // An unknown tool and an action without a reason both give nothing, so a caller cannot tell
    // them apart from this result.
    return found ? found->riskFloorReason : std::nullopt;
}

std::optional<std::string> exactRuleSummary(std::string_view toolName) {
    const VoiceAction* found = action(toolName);
    if (!found) return std::nullopt;
    // Returns a copy of the stored summary; an action with an empty summary would give an empty
    // string, not nothing.
    return found->exactRuleSummary;
}

}  // namespace corvane::VoiceActionCatalog
