/*
 * Reads and writes the stores' files through a FileInterface, and logs a damaged file with its
 * path and error text kept private.
 */
#include "Foundation/JsonStore.h"

namespace corvane::JsonStore {

std::optional<std::string> read(const std::string& path, const FileInterface& files) {
    try {
        return files.readFile(path);
    } catch (const std::exception&) {
        // Any std::exception from readFile, not only a missing file, becomes nothing here.
        return std::nullopt;  // an unreadable file counts as a missing one
    }
}

void write(const std::string& path, std::string_view bytes, FileInterface& files) {
    files.writeFileAtomically(path, bytes, 0600);
}

void reportDamage(const Log::Logger& log, std::string_view description, const std::string& path,
                  const std::exception& error) {
    const std::string format = "ignoring corrupt " + std::string(description) + " at %{private}s: %{private}s";
    log.error(format, {Log::privateValue(path), Log::privateValue(error.what())});
}

}  // namespace corvane::JsonStore
