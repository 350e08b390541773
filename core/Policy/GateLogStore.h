// Keeps the gate log in "gates.json" in the state folder: a private file, rewritten whole and
// atomically. Loading never fails; a corrupt file is reported once and left for the next save.
// Each operation goes through the files it is given, the real file system unless a test says.
#pragma once

#include <string>

#include "Foundation/Environment.h"
#include "Foundation/FileInterface.h"
#include "Policy/GateLog.h"

namespace corvane {

struct GateLogStore {
    static constexpr std::string_view fileName = "gates.json";

    std::string filePath;  // the gates file's path

    bool operator==(const GateLogStore&) const = default;

    // "gates.json" in the state folder.
    static std::string defaultFilePath(const Environment& environment = Environment::process());

    // The stored log in its stored order, or an empty log when the file is missing, unreadable
    // or corrupt (the last is logged). Never changes the file.
    GateLog load(const FileInterface& files = FileInterface::real()) const;
    // Writes the log (compact, sorted keys) with mode 0600 from its first byte, creating missing
    // folders with 0700. Throws the encoder's or the file system's error; the old file then stays.
    void save(const GateLog& log, FileInterface& files = FileInterface::real()) const;
    // Removes the file; every failure, a missing file included, is ignored.
    void deleteFile(FileInterface& files = FileInterface::real()) const;
};

}  // namespace corvane
