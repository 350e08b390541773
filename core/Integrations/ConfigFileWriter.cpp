#include "Integrations/ConfigFileWriter.h"

#include <cerrno>
#include <optional>

#include "Foundation/Path.h"
#include "Foundation/SystemError.h"
#include "Foundation/Uuid.h"

namespace corvane::ConfigFileWriter {

namespace {

// The contents before the rewrite; a file that is missing or cannot be read has none, and
// that is no reason to refuse the rewrite.
std::optional<std::string> previousContents(const std::string& path, const FileInterface& files) {
    try {
        return files.readFile(path);
    } catch (const SystemError&) {
        return std::nullopt;
    }
}

// Keeps the contents from before the first rewrite: an existing backup is never replaced.
// A backup is a courtesy, so no failure here stops the rewrite. True when it was made here.
bool backUpOnce(std::string_view contents, const std::string& backup, FileInterface& files) {
    // A link planted at the backup's place must not lead the write elsewhere.
    if (files.isSymbolicLink(backup)) {
        try {
            files.removeFile(backup);
        } catch (const SystemError&) {
        }
    }
    try {
        // Exclusive creation fails on anything already there, link or not.
        createPrivateFile(backup, contents, files);
        return true;
    } catch (const SystemError&) {
        return false;
    }
}

}  // namespace

std::string backupPath(const std::string& path) { return path + "." + std::string(kBackupExtension); }

std::string realFile(const std::string& path, const FileInterface& files) {
    if (auto resolved = files.realPath(path)) return *resolved;
    // The file a link names may not exist yet: follow the links by hand so the new file is
    // created where the link points and the link stays in place.
    std::string current = path;
    int steps = 0;
    while (files.isSymbolicLink(current)) {
        const std::string destination = files.readSymbolicLink(current);
        const std::string next =
            Path::isAbsolute(destination) ? destination : Path::join(Path::parent(current), destination);
        if (++steps >= kMaxLinkSteps) throwSystemError(ELOOP, "resolve", path);
        current = next;
    }
    return current;
}

void createPrivateFile(const std::string& path, std::string_view contents, FileInterface& files) {
    files.createFileExclusively(path, contents, 0600);
}

void replace(const std::string& path, std::string_view contents, FileInterface& files) {
    const std::string real = realFile(path, files);
    const std::string folder = Path::parent(real);
    if (!folder.empty()) files.createDirectories(folder, 0700);

    const std::optional<std::string> previous = previousContents(real, files);
    const std::optional<mode_t> previousMode = files.fileMode(real);

    const std::string temporary =
        Path::join(folder, Path::lastComponent(real) + ".corvane-" + Uuid::random().uuidString() + ".tmp");
    createPrivateFile(temporary, contents, files);
    // The new file has the old one's bits before it takes its place: another writer reading
    // the mode in between must never find the private bits of a temporary file and keep them.
    if (previousMode && *previousMode != 0600) {
        try {
            files.setFileMode(temporary, *previousMode);
        } catch (const SystemError&) {
        }
    }
    // Backed up before the swap, so a second writer that reads our new file finds the backup
    // of the contents before it already there and never backs up our file instead.
    const bool backedUp = previous && backUpOnce(*previous, backupPath(path), files);
    try {
        files.renameFile(temporary, real);
    } catch (const SystemError&) {
        try {
            files.removeFile(temporary);
        } catch (const SystemError&) {
        }
        if (backedUp) {
            try {
                files.removeFile(backupPath(path));
            } catch (const SystemError&) {
            }
        }
        throw;
    }

    // Should the bits not have been set beforehand, the agent's file still gets them back.
    if (previousMode) {
        const std::optional<mode_t> now = files.fileMode(real);
        if (!now || *now != *previousMode) {
            try {
                files.setFileMode(real, *previousMode);
            } catch (const SystemError&) {
            }
        }
    }
}

}  // namespace corvane::ConfigFileWriter
