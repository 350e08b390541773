// Files whose every operation is handed on to other files (the real file system or files kept
// in memory), after a test has been told which operation on which path comes next: a test
// stands in there for another program that changes a file at an exact step of a writer's work,
// so races are staged in one fixed order rather than by timing.
#pragma once

#include <functional>
#include <string>
#include <utility>

#include "Foundation/FileInterface.h"

namespace corvane::testsupport {

class ObservedFileInterface final : public FileInterface {
public:
    // Called before each operation with its name (the member function's) and its first path.
    using Observer = std::function<void(std::string_view operation, const std::string& path)>;

    ObservedFileInterface(FileInterface& files, Observer observer) : files_(files), observer_(std::move(observer)) {}

    std::optional<std::string> readFile(const std::string& path) const override {
        observe("readFile", path);
        return files_.readFile(path);
    }
    std::optional<std::string> readFileRange(const std::string& path, std::uint64_t offset,
                                             std::size_t length) const override {
        observe("readFileRange", path);
        return files_.readFileRange(path, offset, length);
    }
    std::optional<std::uint64_t> fileSize(const std::string& path) const override {
        observe("fileSize", path);
        return files_.fileSize(path);
    }
    bool fileExists(const std::string& path) const override {
        observe("fileExists", path);
        return files_.fileExists(path);
    }
    bool isRegularFile(const std::string& path) const override {
        observe("isRegularFile", path);
        return files_.isRegularFile(path);
    }
    bool isSymbolicLink(const std::string& path) const override {
        observe("isSymbolicLink", path);
        return files_.isSymbolicLink(path);
    }
    std::optional<mode_t> fileMode(const std::string& path) const override {
        observe("fileMode", path);
        return files_.fileMode(path);
    }
    std::optional<EntryKind> entryKind(const std::string& path) const override {
        observe("entryKind", path);
        return files_.entryKind(path);
    }
    std::optional<uid_t> fileOwner(const std::string& path) const override {
        observe("fileOwner", path);
        return files_.fileOwner(path);
    }
    std::optional<FileVersion> fileVersion(const std::string& path) const override {
        observe("fileVersion", path);
        return files_.fileVersion(path);
    }
    std::optional<Date> changeTime(const std::string& path) const override {
        observe("changeTime", path);
        return files_.changeTime(path);
    }
    std::string readSymbolicLink(const std::string& path) const override {
        observe("readSymbolicLink", path);
        return files_.readSymbolicLink(path);
    }
    std::optional<std::string> realPath(const std::string& path) const override {
        observe("realPath", path);
        return files_.realPath(path);
    }
    std::vector<std::string> listFolder(const std::string& path) const override {
        observe("listFolder", path);
        return files_.listFolder(path);
    }

    void createDirectories(const std::string& path, mode_t mode) override {
        observe("createDirectories", path);
        files_.createDirectories(path, mode);
    }
    void writeFileAtomically(const std::string& path, std::string_view contents, std::optional<mode_t> mode) override {
        observe("writeFileAtomically", path);
        files_.writeFileAtomically(path, contents, mode);
    }
    void createFileExclusively(const std::string& path, std::string_view contents,
                               std::optional<mode_t> mode) override {
        observe("createFileExclusively", path);
        files_.createFileExclusively(path, contents, mode);
    }
    void renameFile(const std::string& from, const std::string& to) override {
        observe("renameFile", from);
        files_.renameFile(from, to);
    }
    void removeFile(const std::string& path) override {
        observe("removeFile", path);
        files_.removeFile(path);
    }
    void removeTree(const std::string& path) override {
        observe("removeTree", path);
        files_.removeTree(path);
    }
    void setFileMode(const std::string& path, mode_t mode) override {
        observe("setFileMode", path);
        files_.setFileMode(path, mode);
    }
    bool copyFileIfAbsent(const std::string& from, const std::string& to) override {
        observe("copyFileIfAbsent", to);
        return files_.copyFileIfAbsent(from, to);
    }

private:
    void observe(std::string_view operation, const std::string& path) const { observer_(operation, path); }

    FileInterface& files_;
    Observer observer_;
};

}  // namespace corvane::testsupport
