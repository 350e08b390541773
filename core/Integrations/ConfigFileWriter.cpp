#include "Integrations/ConfigFileWriter.h"

#include <cerrno>
#include <optional>
#include <thread>

#include "Foundation/Path.h"
#include "Foundation/SystemError.h"
#include "Foundation/Uuid.h"

namespace corvane::ConfigFileWriter {

namespace {

// What was read of the file: which file and which state of it, and its bytes (nothing when no
// file is there, or, where that is allowed, when it cannot be read).
struct Reading {
    std::optional<FileVersion> version;
    std::optional<std::string> contents;

    bool operator==(const Reading&) const = default;
};

Reading readingOf(const std::string& path, const FileInterface& files, bool unreadableIsNone) {
    Reading reading{files.fileVersion(path), std::nullopt};
    try {
        reading.contents = files.readFile(path);
    } catch (const SystemError&) {
        if (!unreadableIsNone) throw;
    }
    return reading;
}

// Whether the file is still the one read, with the bytes read.
bool isUnchanged(const Reading& read, const std::string& path, const FileInterface& files, bool unreadableIsNone) {
    try {
        return readingOf(path, files, unreadableIsNone) == read;
    } catch (const SystemError&) {
        return false;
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

void removeQuietly(const std::string& path, FileInterface& files) {
    try {
        files.removeFile(path);
    } catch (const SystemError&) {
    }
}

// Puts the contents in the real file's place, as long as the file is still as it was read;
// false (and nothing left behind) when it is not.
bool swapIn(const std::string& path, const std::string& real, std::string_view contents, const Reading& read,
            FileInterface& files, bool unreadableIsNone, const IsUsersOwn& isUsersOwn) {
    const std::string folder = Path::parent(real);
    if (!folder.empty()) files.createDirectories(folder, 0700);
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
    const bool backedUp = read.contents && (!isUsersOwn || isUsersOwn(*read.contents)) &&
                          backUpOnce(*read.contents, backupPath(path), files);
    const auto undo = [&] {
        removeQuietly(temporary, files);
        if (backedUp) removeQuietly(backupPath(path), files);
    };
    // The last look, as close to the swap as it can be: a program that rewrote the file since
    // it was read would otherwise lose its bytes to the swap (or to the file the swap unlinks).
    if (!isUnchanged(read, real, files, unreadableIsNone)) {
        undo();
        return false;
    }
    try {
        files.renameFile(temporary, real);
    } catch (const SystemError&) {
        undo();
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
    return true;
}

void rewrite(const std::string& path, const Edit& edit, FileInterface& files, const Pause& pause, bool unreadableIsNone,
             const IsUsersOwn& isUsersOwn) {
    const std::string real = realFile(path, files);
    for (int attempt = 1;; ++attempt) {
        if (attempt > 1) pause();
        Reading read = readingOf(real, files, unreadableIsNone);
        // A program that rewrites the file by truncating it and then writing leaves it empty
        // for a moment: a file is taken for empty only when it still is a moment later.
        if (read.contents && read.contents->empty()) {
            pause();
            read = readingOf(real, files, unreadableIsNone);
        }
        const bool last = attempt == kMaxAttempts;
        std::optional<std::string> contents;
        try {
            contents = edit(read.contents);
        } catch (...) {
            // Bytes read while another program wrote them may be half of its file.
            if (!last && !isUnchanged(read, real, files, unreadableIsNone)) continue;
            throw;
        }
        if (!contents) return;
        if (swapIn(path, real, *contents, read, files, unreadableIsNone, isUsersOwn)) return;
        if (last)
            throw ConfigurationError(path + ": another program kept changing it while it was being rewritten, so " +
                                     "it is left as it is");
    }
}

}  // namespace

void pauseAMoment() { std::this_thread::sleep_for(kSettleTime); }

bool removeIfCreatedEmpty(const std::string& path, std::string_view leftEmpty, FileInterface& files) {
    try {
        if (files.entryKind(backupPath(path))) return false;
        if (files.entryKind(path) != FileInterface::EntryKind::regularFile) return false;
        if (files.readFile(path) != std::optional<std::string>(leftEmpty)) return false;
        files.removeFile(path);
        return true;
    } catch (const SystemError&) {
        return false;
    }
}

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

void update(const std::string& path, const Edit& edit, FileInterface& files, const Pause& pause,
            const IsUsersOwn& isUsersOwn) {
    rewrite(path, edit, files, pause, false, isUsersOwn);
}

void replace(const std::string& path, std::string_view contents, FileInterface& files, const Pause& pause,
             const IsUsersOwn& isUsersOwn) {
    rewrite(
        path, [&](const std::optional<std::string>&) { return std::string(contents); }, files, pause, true, isUsersOwn);
}

}  // namespace corvane::ConfigFileWriter
