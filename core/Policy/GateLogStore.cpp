/*
 * Binds the gate log to one file path through the generic JSON store. Loading falls back to an
 * empty log, and deleting swallows every error.
 */
#include "Policy/GateLogStore.h"

#include <exception>

#include "Foundation/JsonStore.h"
#include "Foundation/Locations.h"

namespace corvane {

std::string GateLogStore::defaultFilePath(const Environment& environment) {
    return Locations::stateFile(environment, fileName);
}

GateLog GateLogStore::load(const FileInterface& files) const {
    // value_or turns the store's empty result into an empty log; problems are reported to the
    // policy log under the name "gate log".
    return JsonStore::load<GateLog>(filePath, &Log::policy(), "gate log", files).value_or(GateLog{});
}

void GateLogStore::save(const GateLog& log, FileInterface& files) const {
    JsonStore::save(filePath, log, JsonOutput{JsonStyle::compactSorted, /*escapeSlashes=*/true}, files);
}

void GateLogStore::deleteFile(FileInterface& files) const {
    try {
        // Any thrown standard exception is caught here, so a failed removal never reaches the
        // caller.
        files.removeFile(filePath);
    } catch (const std::exception&) {
        // Nothing to report: a log that cannot be removed is simply kept.
    }
}

}  // namespace corvane
