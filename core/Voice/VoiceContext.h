// What the voice actions resolve spoken names against, filled by the companion from what it
// currently sees: sound outputs, the clipboard history, agent sessions, Shortcuts, installed
// applications, the current volume and the site aliases.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "Audio/AudioOutputDevice.h"
#include "Clipboard/ClipboardItem.h"
#include "Voice/VoiceSiteAlias.h"

namespace corvane {

// A coding-agent session that can receive a spoken prompt.
struct VoiceAgentTarget {
    std::string sessionID;
    std::string label;  // the name by which the user speaks of the session

    bool operator==(const VoiceAgentTarget&) const = default;

    const std::string& id() const { return sessionID; }
};

// An installed application that can be opened.
struct VoiceAppTarget {
    std::string path;  // its location on disk
    std::string name;  // its display name
    std::vector<std::string> aliases{};

    bool operator==(const VoiceAppTarget&) const = default;

    const std::string& id() const { return path; }
    // The name followed by every alias, in order.
    std::vector<std::string> spokenNames() const;
};

struct VoiceContext {
    std::vector<AudioOutputDevice> audioOutputs{};
    std::vector<ClipboardItem> clipboard{};  // in the order the user sees it; position 1 first
    std::vector<VoiceAgentTarget> agentSessions{};
    std::vector<std::string> shortcuts{};
    std::vector<VoiceAppTarget> apps{};
    // The output volume as a fraction from 0 to 1; absent when the companion cannot read it.
    std::optional<double> volume{};
    std::vector<VoiceSiteAlias> sites{};  // normally the user's sites merged over the built-in ones

    bool operator==(const VoiceContext&) const = default;
};

}  // namespace corvane
