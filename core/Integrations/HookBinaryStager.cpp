/*
 * Copies the hook relay tool from beside the running executable into a per-user folder, where
 * agents run it on each hook. `stage` first makes sure the folder belongs to the user and no one
 * else can write to it. It then copies the tool to a uniquely named temporary file in that folder,
 * marks it runnable and renames it into place. `isOutdated` compares sizes and then bytes.
 * `refreshIfInstalled` joins these so that a copy staged earlier is replaced only when it differs
 * from the tool beside the executable.
 */
#include "Integrations/HookBinaryStager.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

#include "Foundation/FileSystem.h"
#include "Foundation/Locations.h"
#include "Foundation/Path.h"
#include "Foundation/SystemError.h"
#include "Foundation/Uuid.h"
#include "Integrations/ConfigFileWriter.h"

namespace corvane::HookBinaryStager {

namespace {

// Owner only: nobody else may add, rename or remove files in the folder.
constexpr mode_t kFolderMode = 0700;
// Everyone may read and run the tool; only the owner may write it.
constexpr mode_t kToolMode = 0755;

// Every agent runs the staged tool on each hook, so nobody but the user may be able to put
// another file in its place.
void makeFolderPrivate(const std::string& folder) {
    struct stat status {};
    // `stat` follows links, so a linked folder is judged by the folder it leads to.
    if (::stat(folder.c_str(), &status) != 0) throwSystemError(errno, "stat", folder);
    if (status.st_uid != ::geteuid())
        throw ConfigurationError(folder + " belongs to another user, so the hook tool is not staged there");
    // A folder already closed to group and other writers keeps its mode, whatever else it allows.
    if ((status.st_mode & (S_IWGRP | S_IWOTH)) == 0) return;
    try {
        // Setting 0700 takes away every group and other bit, not only the write bits.
        FileSystem::setFileMode(folder, kFolderMode);
    } catch (const SystemError& error) {
        throw ConfigurationError(folder + " can be written by other users and could not be made private (" +
                                 error.what() + ")");
    }
}

// Same device and inode, so a link to the destination or another name for it counts as the source;
// false when either cannot be examined.
bool isSameFile(const std::string& a, const std::string& b) {
    struct stat first {};
    struct stat second {};
    return ::stat(a.c_str(), &first) == 0 && ::stat(b.c_str(), &second) == 0 && first.st_dev == second.st_dev &&
           first.st_ino == second.st_ino;
}

// Nothing when the size cannot be read; `isOutdated` takes that as outdated.
std::optional<std::uint64_t> sizeOf(const std::string& path) {
    try {
        return FileSystem::fileSize(path);
    } catch (const SystemError&) {
        return std::nullopt;
    }
}

// Nothing when the range cannot be read; `isOutdated` takes that as outdated too.
std::optional<std::string> pieceOf(const std::string& path, std::uint64_t offset, std::size_t length) {
    try {
        return FileSystem::readFileRange(path, offset, length);
    } catch (const SystemError&) {
        return std::nullopt;
    }
}

}  // namespace

std::string defaultStagedPath(const Environment& environment) {
    return Path::join(Locations::homeFolder(environment).value_or(""), ".corvane/bin/corvane-hook");
}

std::optional<std::string> locateSourceHook(const std::optional<std::string>& executable) {
    if (!executable) return std::nullopt;
    // The link is resolved so the tool is looked for beside the real executable, not beside a link
    // to it; the given path is kept when it cannot be resolved.
    const std::string resolved = FileSystem::realPath(*executable).value_or(*executable);
    const std::string candidate = Path::join(Path::parent(resolved), binaryName);
    if (!FileSystem::isRegularFile(candidate)) return std::nullopt;
    return candidate;
}

std::string stage(const std::string& source, const std::string& destination) {
    const std::string folder = Path::parent(destination);
    if (!folder.empty()) {
        FileSystem::createDirectories(folder, kFolderMode);
        // Run on a folder that already existed as well, since `createDirectories` may leave an
        // existing folder's owner and mode as they are.
        makeFolderPrivate(folder);
    }
    // Copying a file onto itself would first destroy it; it still has to be one the agents can
    // run. One they can run is left alone: it may be a link to a read-only installed tool.
    if (isSameFile(source, destination)) {
        // Left as it is when it is already runnable; otherwise it is given 0755.
        if (::access(destination.c_str(), X_OK) != 0) FileSystem::setFileMode(destination, kToolMode);
        return destination;
    }

    // The temporary file sits in the destination's own folder, so the rename stays on one file
    // system and replaces the tool in one step; an agent then finds either the old tool or the new
    // one, never part of one.
    const std::string temporary =
        Path::join(folder, Path::lastComponent(destination) + ".corvane-" + Uuid::random().uuidString() + ".tmp");
    try {
        FileSystem::copyFile(source, temporary);
        FileSystem::setFileMode(temporary, kToolMode);
        FileSystem::renameFile(temporary, destination);
    } catch (...) {
        try {
            FileSystem::removeFile(temporary);
        } catch (const SystemError&) {
        }
        throw;
    }
    return destination;
}

bool isOutdated(const std::string& source, const std::string& destination) {
    if (!FileSystem::fileExists(destination)) return true;
    const auto sourceSize = sizeOf(source);
    const auto destinationSize = sizeOf(destination);
    // Unknown or different sizes make the copy outdated without reading any bytes.
    if (!sourceSize || !destinationSize || *sourceSize != *destinationSize) return true;
    // Compared a piece at a time: the tool carries its runtime and is tens of megabytes.
    constexpr std::size_t piece = std::size_t{1} << 20;
    // Pieces are 1 MiB; a 2.5 MiB tool is read at offsets 0, 1 MiB and 2 MiB, and the first piece
    // that differs or cannot be read ends the loop.
    for (std::uint64_t offset = 0; offset < *sourceSize; offset += piece) {
        const auto sourceBytes = pieceOf(source, offset, piece);
        const auto destinationBytes = pieceOf(destination, offset, piece);
        if (!sourceBytes || !destinationBytes || *sourceBytes != *destinationBytes) return true;
    }
    return false;
}

bool refreshIfInstalled(const std::optional<std::string>& executable, const std::string& destination) {
    // Only a copy that was already staged is refreshed; nothing is staged where there was none.
    if (!FileSystem::fileExists(destination)) return false;
    const auto source = locateSourceHook(executable);
    // False both when no source tool is found and when the staged copy already matches it.
    if (!source || !isOutdated(*source, destination)) return false;
    stage(*source, destination);
    return true;
}

}  // namespace corvane::HookBinaryStager
