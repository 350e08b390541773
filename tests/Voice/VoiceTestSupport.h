// Devices and printers for the voice tests; their clipboard items come from Support/ClipboardItems.h.
#pragma once

#include <ostream>
#include <string>

#include "Audio/AudioOutputDevice.h"
#include "Support/ClipboardItems.h"
#include "Voice/ActionProposal.h"
#include "Voice/VoiceContext.h"
#include "Voice/VoiceGrammar.h"

namespace corvane {

namespace VoiceGrammar {

inline void PrintTo(const Candidate& candidate, std::ostream* out) {
    *out << candidate.name << " {";
    for (const auto& [name, value] : candidate.arguments) *out << " " << name << ": \"" << value << "\"";
    *out << " }";
}

}  // namespace VoiceGrammar

}  // namespace corvane

namespace corvane::voicetest {

inline AudioOutputDevice device(std::string uid, std::string name) {
    return AudioOutputDevice{std::move(uid), std::move(name), AudioOutputDevice::Transport::unknown};
}

}  // namespace corvane::voicetest
