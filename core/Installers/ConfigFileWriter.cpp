#include "Installers/ConfigFileWriter.h"

#include <cerrno>
#include <optional>
#include <thread>
#include <vector>

#include "Foundation/Path.h"
#include "Foundation/SystemError.h"
#include "Foundation/TemporaryFile.h"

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

// What a rewrite did to the backup, so that a rewrite that does not happen can undo it.
struct BackupChange {
    bool made = false;                      // this rewrite wrote the backup
    std::optional<std::string> previous{};  // what it held before, when one was there
};

// Puts a new private file at `path` where nothing is, finished before it takes the name; false
// when something was there. On a file system that gives no file a second name, the finished
// file is renamed into place, still only where nothing is.
bool writeWhole(const std::string& path, std::string_view contents, FileInterface& files) {
    try {
        return files.writeFileIfAbsent(path, contents, 0600);
    } catch (const SystemError& error) {
        if (error.code == EEXIST || files.entryKind(path)) return false;
        files.writeFileAtomically(path, contents, 0600);
        return true;
    }
}

// Writes `contents` to the backup: where none is, and, when `refresh`, over one that holds other
// bytes (never with no bytes). A backup is a courtesy, so no failure here stops the rewrite.
BackupChange backUp(std::string_view contents, const std::string& backup, bool refresh, FileInterface& files) {
    // A link planted at the backup's place must not lead the write elsewhere.
    if (files.isSymbolicLink(backup)) files.removeQuietly(backup);
    try {
        if (!files.entryKind(backup)) {
            // Whole or not at all, even should the run be killed as it writes: it is finished
            // under a temporary name first, and named only where nothing (not even a link) is.
            if (!writeWhole(backup, contents, files)) return {};
            return {true, std::nullopt};
        }
        if (!refresh || contents.empty() || files.entryKind(backup) != FileInterface::EntryKind::regularFile) return {};
        std::optional<std::string> previous = files.readFile(backup);
        if (!previous || *previous == contents) return {};
        // Renamed over the old one: a backup cut short never stands in its place.
        files.writeFileAtomically(backup, contents, 0600);
        return {true, std::move(previous)};
    } catch (const SystemError&) {
        return {};
    }
}

void undoBackup(const BackupChange& change, const std::string& backup, FileInterface& files) {
    if (!change.made) return;
    try {
        if (change.previous)
            files.writeFileAtomically(backup, *change.previous, 0600);
        else
            files.removeFile(backup);
    } catch (const SystemError&) {
    }
}

// Puts the finished temporary file in the real file's place, as long as the file there is still
// the one read; false when it is not, and the temporary file then stays where it is.
//
// Another program may write the file between the last look at it and the swap. Where the file
// system can swap two names in one step, the file taken out then stands at the temporary name
// and is looked at once more: when it is no longer what was read, the two names are swapped back,
// so the other program's write stays in place. Where nothing was there, the new file takes the
// name only while nothing is there yet.
bool placed(const std::string& temporary, const std::string& real, const Reading& read, FileInterface& files,
            bool unreadableIsNone) {
    if (!read.version) {
        try {
            files.linkFile(temporary, real);
        } catch (const SystemError& error) {
            if (error.code == EEXIST) return false;
            // A file system without second names: the rename is all there is.
            files.renameFile(temporary, real);
            return true;
        }
        files.removeQuietly(temporary);
        return true;
    }
    // Anything but a file there (a folder) is no file to swap out: the rename says what it is.
    if (files.entryKind(real) != FileInterface::EntryKind::regularFile) {
        files.renameFile(temporary, real);
        return true;
    }
    try {
        files.exchangeFiles(temporary, real);
    } catch (const SystemError& error) {
        if (!FileInterface::cannotExchange(error.code)) throw;
        files.renameFile(temporary, real);
        return true;
    }
    if (isUnchanged(read, temporary, files, unreadableIsNone)) {
        files.removeQuietly(temporary);
        return true;
    }
    try {
        files.exchangeFiles(temporary, real);
    } catch (const SystemError&) {
        // The other program's file cannot be swapped back: it goes back by name instead.
        files.renameFile(temporary, real);
    }
    return false;
}

// What the note in a folder a rewrite made says, to whoever finds it.
constexpr std::string_view kMadeFolderText =
    "corvane-setup made this folder for the file it wrote here; corvane-setup uninstall removes the folder once "
    "nothing but this note is in it.\n";

// Makes the folder and every missing one above it (0700), and leaves in each one made here the
// note that says so. One another program makes meanwhile is no folder made here, and gets none.
// Notes in `made` each folder made here, innermost first, as soon as it is made, so that a
// failure further down still tells the folders made before it.
void makeFolders(const std::string& folder, FileInterface& files, std::vector<std::string>& made) {
    std::vector<std::string> missing;  // innermost first
    for (std::string at = folder; !at.empty() && at != "/" && !files.isDirectory(at); at = Path::parent(at))
        missing.push_back(at);
    for (auto at = missing.rbegin(); at != missing.rend(); ++at) {
        try {
            files.createDirectory(*at, 0700);
        } catch (const SystemError& error) {
            if (error.code != EEXIST) throw;
            if (!files.isDirectory(*at)) throwSystemError(ENOTDIR, "mkdir", *at);
            continue;
        }
        made.insert(made.begin(), *at);
        try {
            files.createFileExclusively(Path::join(*at, kMadeFolderNote), kMadeFolderText, 0600);
        } catch (const SystemError&) {
            // Without its note the folder is kept by uninstall, which is the safe way round.
        }
    }
}

// Removes the folder and those above it, each made by a rewrite and holding nothing but its note
// (see kMadeFolderNote), stopping at the first that is not. What another program puts in one
// meanwhile keeps it, with its note given back.
void removeMadeFolders(std::string folder, FileInterface& files) {
    for (; !folder.empty() && folder != "/"; folder = Path::parent(folder)) {
        const std::string note = Path::join(folder, kMadeFolderNote);
        try {
            if (files.listFolder(folder) != std::vector<std::string>{std::string(kMadeFolderNote)} ||
                files.entryKind(note) != FileInterface::EntryKind::regularFile)
                return;
            files.removeFile(note);
        } catch (const SystemError&) {
            return;
        }
        try {
            files.removeFolder(folder);
        } catch (const SystemError&) {
            try {
                files.createFileExclusively(note, kMadeFolderText, 0600);
            } catch (const SystemError&) {
            }
            return;
        }
    }
}

// Puts the contents in the real file's place, as long as the file is still as it was read;
// false (and nothing left behind) when it is not. `mayBackUp` says whether what was read may go
// into the backup at all.
bool swapInto(const std::string& folder, const std::string& path, const std::string& real, std::string_view contents,
              const Reading& read, FileInterface& files, bool unreadableIsNone, bool mayBackUp,
              const IsUsersOwn& isUsersOwn) {
    const std::optional<mode_t> previousMode = files.fileMode(real);

    const std::string temporary =
        TemporaryFile::createBeside(real, [&](const std::string& name) { createPrivateFile(name, contents, files); });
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
    const std::string backup = backupPath(path);
    BackupChange backedUp;
    if (mayBackUp && read.contents && (!isUsersOwn || isUsersOwn(*read.contents)))
        backedUp = backUp(*read.contents, backup, static_cast<bool>(isUsersOwn), files);
    const auto undo = [&] {
        files.removeQuietly(temporary);
        undoBackup(backedUp, backup, files);
    };
    // The last look, as close to the swap as it can be: a program that rewrote the file since
    // it was read would otherwise lose its bytes to the swap (or to the file the swap unlinks).
    if (!isUnchanged(read, real, files, unreadableIsNone)) {
        undo();
        return false;
    }
    try {
        if (!placed(temporary, real, read, files, unreadableIsNone)) {
            undo();
            return false;
        }
    } catch (const SystemError&) {
        undo();
        throw;
    }
    files.syncFolder(folder.empty() ? "." : folder);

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

// Puts the contents in the real file's place (see swapInto), in the folders it needs, made where
// missing; a failure takes away the folders it made, so that a failed write leaves nothing.
bool swapIn(const std::string& path, const std::string& real, std::string_view contents, const Reading& read,
            FileInterface& files, bool unreadableIsNone, bool mayBackUp, const IsUsersOwn& isUsersOwn) {
    const std::string folder = Path::parent(real);
    std::vector<std::string> made;
    try {
        makeFolders(folder, files, made);
        return swapInto(folder, path, real, contents, read, files, unreadableIsNone, mayBackUp, isUsersOwn);
    } catch (...) {
        // Innermost first, each while nothing but its note is in it.
        for (const std::string& madeFolder : made) {
            try {
                const std::vector<std::string> entries = files.listFolder(madeFolder);
                if (!entries.empty() && entries != std::vector<std::string>{std::string(kMadeFolderNote)}) break;
                if (!entries.empty()) files.removeFile(Path::join(madeFolder, kMadeFolderNote));
                files.removeFolder(madeFolder);
            } catch (const SystemError&) {
                break;
            }
        }
        throw;
    }
}

// Whether a reading is of an empty file that changed so lately that another program may have
// emptied it to write it (a change time that cannot be read, or lies ahead, counts as lately).
bool isLatelyEmptied(const Reading& read, const std::string& real, const FileInterface& files, const Clock& clock) {
    if (!read.contents || !read.contents->empty()) return false;
    const std::optional<Date> changed = files.changeTime(real);
    if (!changed) return true;
    return clock.now().secondsSince(*changed) * 1000.0 < static_cast<double>(kQuietTime.count());
}

// The file as read once it is not caught being written (see waitWhileBeingWritten).
Reading settledReading(const std::string& path, const std::string& real, const FileInterface& files, const Pause& pause,
                       const Clock& clock, bool unreadableIsNone) {
    Reading read = readingOf(real, files, unreadableIsNone);
    if (!isLatelyEmptied(read, real, files, clock)) return read;
    int quiet = 0;
    for (int pauses = 0; pauses < kMostPauses; ++pauses) {
        pause();
        Reading again = readingOf(real, files, unreadableIsNone);
        if (!again.contents || !again.contents->empty()) return again;
        if (again == read) {
            if (++quiet >= kQuietPauses) return again;
        } else {
            read = std::move(again);
            quiet = 0;
        }
    }
    throw ConfigurationError(path + ": another program emptied it moments ago and kept changing it without " +
                             "writing anything into it, so it is left as it is");
}

// Whether the file, looked at again a moment after it was written, needs the edit once more:
// another program that read it before the swap may write its own copy back over it a moment
// later (an agent that is running does, when it records something in its file), and the edit
// made on what it wrote then changes it.
bool writtenOver(const std::string& real, const std::string& written, const Edit& edit, FileInterface& files,
                 const Pause& pause) {
    pause();
    Reading now;
    try {
        now = readingOf(real, files, false);
    } catch (const SystemError&) {
        return false;
    }
    if (now.contents == written) return false;
    try {
        const std::optional<std::string> edited = edit(now.contents);
        return edited && edited != now.contents;
    } catch (...) {
        // Bytes another program is in the middle of writing: read again in the next attempt.
        return true;
    }
}

// Takes away the temporary files a run killed before it could left beside the files a rewrite
// writes: the file itself, the configured name (a link's) and the backup.
void removeLeftovers(const std::string& path, const std::string& real, FileInterface& files, const Clock& clock) {
    const Date now = clock.now();
    files.removeStaleTemporaryFiles(real, now);
    if (path != real) files.removeStaleTemporaryFiles(path, now);
    files.removeStaleTemporaryFiles(backupPath(path), now);
}

void rewrite(const std::string& path, const Edit& edit, FileInterface& files, const Pause& pause, bool unreadableIsNone,
             bool settle, const IsUsersOwn& isUsersOwn, const Clock& clock) {
    const std::string real = realFile(path, files);
    removeLeftovers(path, real, files, clock);
    // Whether the file was seen holding bytes in this rewrite.
    bool heldBytes = false;
    // Whether the next attempt waits a moment first (not when the file was just waited for).
    bool pauseFirst = false;
    for (int attempt = 1;; ++attempt) {
        if (pauseFirst) pause();
        pauseFirst = true;
        const Reading read = settledReading(path, real, files, pause, clock, unreadableIsNone);
        heldBytes = heldBytes || (read.contents && !read.contents->empty());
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
        // A file seen holding bytes and emptied since is no file to back up as empty.
        const bool mayBackUp = !(read.contents && read.contents->empty() && heldBytes);
        if (swapIn(path, real, *contents, read, files, unreadableIsNone, mayBackUp, isUsersOwn)) {
            if (!settle || !writtenOver(real, *contents, edit, files, pause)) return;
            if (last)
                throw ConfigurationError(path + ": another program kept writing its own copy of it back over the " +
                                         "change (an agent that is running may do so); close it and run this again");
            pauseFirst = false;
            continue;
        }
        if (last)
            throw ConfigurationError(path + ": another program kept changing it while it was being rewritten, so " +
                                     "it is left as it is");
    }
}

}  // namespace

void pauseAMoment() { std::this_thread::sleep_for(kSettleTime); }

bool removeIfCreatedEmpty(const std::string& configured, std::string_view leftEmpty, FileInterface& files) {
    // A link stands for the file: the file it leads to is the one install made, and goes; the
    // link stays as the user had it.
    std::string path;
    std::optional<FileVersion> version;
    try {
        if (files.entryKind(backupPath(configured))) return false;
        path = realFile(configured, files);
        if (files.entryKind(path) != FileInterface::EntryKind::regularFile) return false;
        version = files.fileVersion(path);
        if (!version || files.readFile(path) != std::optional<std::string>(leftEmpty)) return false;
    } catch (const SystemError&) {
        return false;
    }
    // Another program may write the file between the look above and its removal. Moved aside
    // first, the file is looked at again where nobody else writes it by name: a write made
    // before the move is seen there, and the file goes back; one made after it makes a new file.
    const std::string aside = TemporaryFile::pathBeside(path);
    try {
        files.renameFile(path, aside);
    } catch (const SystemError&) {
        return false;
    }
    try {
        if (files.fileVersion(aside) == version && files.readFile(aside) == std::optional<std::string>(leftEmpty)) {
            files.removeFile(aside);
            removeMadeFolders(Path::parent(path), files);
            return true;
        }
    } catch (const SystemError&) {
    }
    // Back in its place, unless another program made a new file there meanwhile: then that one
    // stays, and the file moved aside stays beside it under the name it has now.
    try {
        if (!files.entryKind(path)) files.renameFile(aside, path);
    } catch (const SystemError&) {
    }
    return false;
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
            const IsUsersOwn& isUsersOwn, const Clock& clock) {
    rewrite(path, edit, files, pause, false, true, isUsersOwn, clock);
}

void replace(const std::string& path, std::string_view contents, FileInterface& files, const Pause& pause,
             const IsUsersOwn& isUsersOwn, const Clock& clock) {
    rewrite(
        path, [&](const std::optional<std::string>&) { return std::string(contents); }, files, pause, true, false,
        isUsersOwn, clock);
}

void waitWhileBeingWritten(const std::string& path, const FileInterface& files, const Pause& pause,
                           const Clock& clock) {
    try {
        settledReading(path, realFile(path, files), files, pause, clock, true);
    } catch (const SystemError&) {
        // A file that cannot be looked at is no file being written; its readers say why.
    }
}

}  // namespace corvane::ConfigFileWriter
