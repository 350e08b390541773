#include "Policy/GateLogStore.h"

#include <exception>
#include <optional>

#include "Foundation/FileSystem.h"
#include "Foundation/Locations.h"
#include "Foundation/Log.h"

namespace corvane {

std::string GateLogStore::defaultFileURL(const Environment& environment) {
    return Locations::stateFile(environment, fileName);
}

GateLog GateLogStore::load() const {
    std::optional<std::string> contents;
    try {
        contents = FileSystem::readFile(fileURL);
    } catch (const std::exception&) {
        // An unreadable file is treated like a missing one, quietly.
        return GateLog{};
    }
    if (!contents) return GateLog{};
    try {
        return Json::decode<GateLog>(*contents);
    } catch (const std::exception& error) {
        Log::policy().error("ignoring corrupt gate log at %{private}s: %{private}s",
                            {Log::privateValue(fileURL), Log::privateValue(error.what())});
        return GateLog{};
    }
}

void GateLogStore::save(const GateLog& log) const {
    const std::string bytes = Json::encode(log, JsonOutput{JsonStyle::compactSorted, /*escapeSlashes=*/true});
    FileSystem::writeFileAtomically(fileURL, bytes, mode_t{0600});
}

void GateLogStore::deleteFile() const {
    try {
        FileSystem::removeFile(fileURL);
    } catch (const std::exception&) {
        // Nothing to report: a log that cannot be removed is simply kept.
    }
}

}  // namespace corvane
