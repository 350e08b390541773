/*
 * Finds the hook tool shipped beside an executable, copies it into a private staging folder, and
 * can undo or refresh that copy: stageRevertibly records in a Staged what stood there before stage
 * runs, revert uses that record to restore it, and refreshIfInstalled restages only an existing
 * copy that isOutdated finds different.
 */
#include "Setup/HookBinaryStager.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

#include "Foundation/Locations.h"
#include "Foundation/Path.h"
#include "Foundation/SystemError.h"
#include "Installers/ConfigFileWriter.h"

namespace corvane::HookBinaryStager {

namespace {

constexpr mode_t kFolderMode = 0700;
constexpr mode_t kToolMode = 0755;

// Every agent runs the staged tool on each hook, so nobody but the user may be able to put
// another file in its place.
void makeFolderPrivate(const std::string& folder, FileInterface& files) {
    // An owner or mode that cannot be read is reported as a missing folder.
    const std::optional<uid_t> owner = files.fileOwner(folder);
    const std::optional<mode_t> mode = files.fileMode(folder);
    if (!owner || !mode) throwSystemError(ENOENT, "stat", folder);
    if (*owner != ::geteuid())
        throw ConfigurationError(folder + " belongs to another user, so the hook tool is not staged there");
    // Only group and other write bits count: a folder at 0755 is left as it is, one at 0775 is set
    // to 0700.
    if ((*mode & (S_IWGRP | S_IWOTH)) == 0) return;
    try {
        files.setFileMode(folder, kFolderMode);
    } catch (const SystemError& error) {
        throw ConfigurationError(folder + " can be written by other users and could not be made private (" +
                                 error.what() + ")");
    }
}

bool isSameFile(const std::string& a, const std::string& b, const FileInterface& files) {
    const std::optional<std::string> first = files.realPath(a);
    // Both must exist and resolve to one real path; a path that cannot be resolved is never the
    // same file.
    return first && files.fileExists(a) && files.fileExists(b) && first == files.realPath(b);
}

std::optional<std::uint64_t> sizeOf(const std::string& path, const FileInterface& files) {
    try {
        return files.fileSize(path);
    } catch (const SystemError&) {
        return std::nullopt;
    }
}

std::optional<std::string> contentsOf(const std::string& path, const FileInterface& files) {
    try {
        return files.readFile(path);
    } catch (const SystemError&) {
        return std::nullopt;
    }
}

}  // namespace

std::string defaultStagedPath(const Environment& environment) {
    const std::string home = Locations::homeFolder(environment).value_or("");
    return Path::join(Path::join(Path::join(home, Locations::kDotFolder), Locations::kHookToolFolder), binaryName);
}

std::optional<std::string> locateSourceHook(const std::optional<std::string>& executable, const FileInterface& files) {
    if (!executable) return std::nullopt;
    // A link to the executable is resolved so the tool is sought beside the real program; if that
    // fails, the given path is used as is.
    const std::string resolved = files.realPath(*executable).value_or(*executable);
    const std::string candidate = Path::join(Path::parent(resolved), binaryName);
    if (!files.isRegularFile(candidate)) return std::nullopt;
    return candidate;
}

std::string stage(const std::string& source, const std::string& destination, FileInterface& files, const Clock& clock) {
    // Read before anything is made: a tool that cannot be read leaves no folder behind.
    const bool sameFile = isSameFile(source, destination, files);
    // Nothing is read when both name one file, since no copy will be made.
    const std::optional<std::string> tool = sameFile ? std::nullopt : files.readFile(source);
    if (!sameFile && !tool) throwSystemError(ENOENT, "open", source);
    const std::string folder = Path::parent(destination);
    if (!folder.empty()) {
        files.createDirectories(folder, kFolderMode);
        makeFolderPrivate(folder, files);
    }
    // Copying a file onto itself would first destroy it; it still has to be one the agents can
    // run. One they can run is left alone: it may be a link to a read-only installed tool.
    if (sameFile) {
        // 0111 tests any execute bit, so a file anyone can run keeps its mode even if it is not
        // 0755.
        if ((files.fileMode(destination).value_or(0) & 0111) == 0) files.setFileMode(destination, kToolMode);
        return destination;
    }

    files.removeStaleTemporaryFiles(destination, clock.now());
    files.writeFileAtomically(destination, *tool, kToolMode);
    return destination;
}

Staged stageRevertibly(const std::string& source, const std::string& destination, FileInterface& files,
                       const Clock& clock) {
    Staged staged{destination};
    // Walks up while folders are missing, inserting at the front so the outermost comes first: for
    // /h/.c/bin/tool with only /h present, madeFolders becomes /h/.c then /h/.c/bin.
    for (std::string folder = Path::parent(destination); !folder.empty() && folder != "/" && !files.entryKind(folder);
         folder = Path::parent(folder))
        staged.madeFolders.insert(staged.madeFolders.begin(), folder);
    const std::optional<FileInterface::EntryKind> before = files.entryKind(destination);
    // made is decided before staging, from whether anything at all stood at the destination.
    staged.made = !before;
    // A tool staged before is given back only where it was a file of its own (not a link to one).
    if (before == FileInterface::EntryKind::regularFile && !isSameFile(source, destination, files)) {
        staged.replaced = contentsOf(destination, files);
        staged.replacedMode = files.fileMode(destination).value_or(kToolMode);
    }
    stage(source, destination, files, clock);
    // When staging left the same bytes, there is nothing to give back.
    if (staged.replaced == contentsOf(destination, files)) staged.replaced.reset();
    return staged;
}

void revert(const Staged& staged, FileInterface& files) {
    if (staged.made) {
        files.removeQuietly(staged.path);
        // Folders go innermost first, the reverse of madeFolders; the first that cannot be removed
        // ends the walk, so it and every folder outside it stay.
        for (auto folder = staged.madeFolders.rbegin(); folder != staged.madeFolders.rend(); ++folder) {
            try {
                files.removeFolder(*folder);
            } catch (const SystemError&) {
                return;  // something else is in it now
            }
        }
        return;
    }
    // A link, or bytes left unchanged, leave replaced empty, so nothing is written back.
    if (!staged.replaced) return;
    try {
        files.writeFileAtomically(staged.path, *staged.replaced, staged.replacedMode);
    } catch (const SystemError&) {
    }
}

bool isOutdated(const std::string& source, const std::string& destination, const FileInterface& files) {
    if (!files.fileExists(destination)) return true;
    const auto sourceSize = sizeOf(source, files);
    const auto destinationSize = sizeOf(destination, files);
    // Sizes are compared first, so files of different sizes are told apart without reading them;
    // only equal sizes lead to a byte comparison.
    if (!sourceSize || !destinationSize || *sourceSize != *destinationSize) return true;
    const auto sourceBytes = contentsOf(source, files);
    const auto destinationBytes = contentsOf(destination, files);
    return !sourceBytes || !destinationBytes || *sourceBytes != *destinationBytes;
}

bool refreshIfInstalled(const std::optional<std::string>& executable, const std::string& destination,
                        FileInterface& files) {
    if (!files.fileExists(destination)) return false;
    const auto source = locateSourceHook(executable, files);
    if (!source || !isOutdated(*source, destination, files)) return false;
    stage(*source, destination, files);
    return true;
}

}  // namespace corvane::HookBinaryStager
