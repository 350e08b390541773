// Clipboard items, devices and contexts for the voice tests, made by hand with readable ids.
#pragma once

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>

#include "Clipboard/ClipboardItem.h"
#include "Foundation/Uuid.h"
#include "Voice/ActionProposal.h"
#include "Voice/VoiceContext.h"
#include "Voice/VoiceGrammar.h"

namespace corvane {

inline void PrintTo(const Uuid& id, std::ostream* out) { *out << id.uuidString(); }

namespace VoiceGrammar {

inline void PrintTo(const Candidate& candidate, std::ostream* out) {
    *out << candidate.name << " {";
    for (const auto& [name, value] : candidate.arguments) *out << " " << name << ": \"" << value << "\"";
    *out << " }";
}

}  // namespace VoiceGrammar

}  // namespace corvane

namespace corvane::voicetest {

// A fixed id whose last byte is `n`.
inline Uuid itemID(std::uint8_t n) {
    Uuid id;
    id.bytes[6] = 0x40;
    id.bytes[8] = 0x80;
    id.bytes[15] = n;
    return id;
}

inline ClipboardItem textItem(std::uint8_t n, std::string text, std::optional<std::string> appName = std::nullopt) {
    ClipboardItem item;
    item.id = itemID(n);
    item.payload = ClipboardItem::Payload::Text{text};
    item.fingerprint = text;
    item.copyCount = 1;
    item.sourceAppName = std::move(appName);
    return item;
}

inline ClipboardItem imageItem(std::uint8_t n, std::optional<std::string> appName = std::nullopt) {
    ClipboardItem item;
    item.id = itemID(n);
    item.payload = ClipboardItem::Payload::Image{"A.png", 1280, 720};
    item.fingerprint = "image";
    item.copyCount = 1;
    item.sourceAppName = std::move(appName);
    return item;
}

inline ClipboardItem fileItem(std::uint8_t n, std::string path, std::optional<std::string> appName = std::nullopt) {
    ClipboardItem item;
    item.id = itemID(n);
    item.payload = ClipboardItem::Payload::File{path};
    item.fingerprint = path;
    item.copyCount = 1;
    item.sourceAppName = std::move(appName);
    return item;
}

inline AudioOutputDevice device(std::string uid, std::string name) {
    return AudioOutputDevice{std::move(uid), std::move(name), AudioOutputDevice::Transport::unknown};
}

}  // namespace corvane::voicetest
