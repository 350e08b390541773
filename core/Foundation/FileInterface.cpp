#include "Foundation/FileInterface.h"

#include <sys/stat.h>

#include "Foundation/FileSystem.h"

namespace corvane {

FileInterface::~FileInterface() = default;

FileInterface& FileInterface::real() {
    static RealFileInterface files;
    return files;
}

std::optional<std::string> RealFileInterface::readFile(const std::string& path) const {
    return FileSystem::readFile(path);
}

std::optional<std::string> RealFileInterface::readFileRange(const std::string& path, std::uint64_t offset,
                                                            std::size_t length) const {
    return FileSystem::readFileRange(path, offset, length);
}

std::optional<std::uint64_t> RealFileInterface::fileSize(const std::string& path) const {
    return FileSystem::fileSize(path);
}

bool RealFileInterface::fileExists(const std::string& path) const { return FileSystem::fileExists(path); }

bool RealFileInterface::isRegularFile(const std::string& path) const { return FileSystem::isRegularFile(path); }

bool RealFileInterface::isSymbolicLink(const std::string& path) const { return FileSystem::isSymbolicLink(path); }

std::optional<FileInterface::EntryKind> RealFileInterface::entryKind(const std::string& path) const {
    return FileSystem::entryKind(path);
}

std::optional<mode_t> RealFileInterface::fileMode(const std::string& path) const { return FileSystem::fileMode(path); }

std::optional<uid_t> RealFileInterface::fileOwner(const std::string& path) const {
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0) return std::nullopt;
    return status.st_uid;
}

std::optional<FileVersion> RealFileInterface::fileVersion(const std::string& path) const {
    return FileSystem::fileVersion(path);
}

std::optional<Date> RealFileInterface::changeTime(const std::string& path) const {
    return FileSystem::changeTime(path);
}

std::string RealFileInterface::readSymbolicLink(const std::string& path) const {
    return FileSystem::readSymbolicLink(path);
}

std::optional<std::string> RealFileInterface::realPath(const std::string& path) const {
    return FileSystem::realPath(path);
}

std::vector<std::string> RealFileInterface::listFolder(const std::string& path) const {
    return FileSystem::listFolder(path);
}

void RealFileInterface::createDirectories(const std::string& path, mode_t mode) {
    FileSystem::createDirectories(path, mode);
}

void RealFileInterface::writeFileAtomically(const std::string& path, std::string_view contents,
                                            std::optional<mode_t> mode) {
    FileSystem::writeFileAtomically(path, contents, mode);
}

void RealFileInterface::createFileExclusively(const std::string& path, std::string_view contents,
                                              std::optional<mode_t> mode) {
    FileSystem::createFileExclusively(path, contents, mode);
}

void RealFileInterface::renameFile(const std::string& from, const std::string& to) { FileSystem::renameFile(from, to); }

void RealFileInterface::removeFile(const std::string& path) { FileSystem::removeFile(path); }

void RealFileInterface::removeTree(const std::string& path) { FileSystem::removeTree(path); }

void RealFileInterface::setFileMode(const std::string& path, mode_t mode) { FileSystem::setFileMode(path, mode); }

bool RealFileInterface::copyFileIfAbsent(const std::string& from, const std::string& to) {
    return FileSystem::copyFileIfAbsent(from, to);
}

}  // namespace corvane
