// The small JSON files the system keeps (session store, gate log, usage cache, session names):
// read or start empty, a damaged file ignored as a whole (and logged where the store says so),
// saved whole and atomically, private from the first byte.
#pragma once

#include <exception>
#include <optional>
#include <string>
#include <string_view>

#include "Foundation/FileInterface.h"
#include "Foundation/Json.h"
#include "Foundation/Log.h"

namespace corvane::JsonStore {

// The file's bytes; nothing when it is missing or cannot be read (no access, a folder, a FIFO).
std::optional<std::string> read(const std::string& path, const FileInterface& files = FileInterface::real());

// Writes the bytes whole and atomically with mode 0600 from the first byte, creating missing
// folders with 0700. Throws SystemError; the old file then stays as it was.
void write(const std::string& path, std::string_view bytes, FileInterface& files = FileInterface::real());

// Logs that the file at `path` (what `description` names) could not be decoded and is ignored.
void reportDamage(const Log::Logger& log, std::string_view description, const std::string& path,
                  const std::exception& error);

// The stored value; nothing when the file is missing, unreadable or cannot be decoded as T. A
// file that cannot be decoded is logged to `damageLog` as `description` when a log is given.
template <class T>
std::optional<T> load(const std::string& path, const Log::Logger* damageLog = nullptr,
                      std::string_view description = {}, const FileInterface& files = FileInterface::real()) {
    const auto bytes = read(path, files);
    if (!bytes) return std::nullopt;
    try {
        return Json::decode<T>(*bytes);
    } catch (const std::exception& error) {
        if (damageLog) reportDamage(*damageLog, description, path, error);
        return std::nullopt;
    }
}

// Encodes the value in `style` and writes it as `write` does. Throws the encoder's error or
// SystemError; the old file then stays as it was.
template <class T>
void save(const std::string& path, const T& value, JsonOutput style, FileInterface& files = FileInterface::real()) {
    write(path, Json::encode(value, style), files);
}

}  // namespace corvane::JsonStore
