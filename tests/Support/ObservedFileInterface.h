// Files whose every primitive is handed on to other files (the real file system or files kept
// in memory), after a test has been told which primitive on which path comes next: a test
// stands in there for another program that changes a file at an exact step of a writer's work,
// so races are staged in one fixed order rather than by timing. What FileInterface builds on the
// primitives is told as the primitives it uses (readFile as readFileRange, fileVersion as status,
// writeFileAtomically as createFileExclusively and renameFile...).
#pragma once

#include <functional>
#include <string>
#include <utility>

#include "Foundation/FileInterface.h"

namespace corvane::testsupport {

class ObservedFileInterface final : public FileInterface {
public:
    // Called before each primitive with its name (the member function's) and its first path.
    using Observer = std::function<void(std::string_view operation, const std::string& path)>;

    ObservedFileInterface(FileInterface& files, Observer observer) : files_(files), observer_(std::move(observer)) {}

    std::optional<std::string> readFileRange(const std::string& path, std::uint64_t offset,
                                             std::size_t length) const override {
        observe("readFileRange", path);
        return files_.readFileRange(path, offset, length);
    }
    std::optional<Status> status(const std::string& path, FollowLinks follow) const override {
        observe("status", path);
        return files_.status(path, follow);
    }
    std::vector<std::string> listFolder(const std::string& path) const override {
        observe("listFolder", path);
        return files_.listFolder(path);
    }
    std::string readSymbolicLink(const std::string& path) const override {
        observe("readSymbolicLink", path);
        return files_.readSymbolicLink(path);
    }
    std::optional<std::string> realPath(const std::string& path) const override {
        observe("realPath", path);
        return files_.realPath(path);
    }

    void createDirectory(const std::string& path, mode_t mode) override {
        observe("createDirectory", path);
        files_.createDirectory(path, mode);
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
    void exchangeFiles(const std::string& first, const std::string& second) override {
        observe("exchangeFiles", first);
        files_.exchangeFiles(first, second);
    }
    void linkFile(const std::string& from, const std::string& to) override {
        observe("linkFile", from);
        files_.linkFile(from, to);
    }
    void removeFile(const std::string& path) override {
        observe("removeFile", path);
        files_.removeFile(path);
    }
    void removeFolder(const std::string& path) override {
        observe("removeFolder", path);
        files_.removeFolder(path);
    }
    void setFileMode(const std::string& path, mode_t mode) override {
        observe("setFileMode", path);
        files_.setFileMode(path, mode);
    }
    void syncFolder(const std::string& path) override {
        observe("syncFolder", path);
        files_.syncFolder(path);
    }

private:
    void observe(std::string_view operation, const std::string& path) const { observer_(operation, path); }

    FileInterface& files_;
    Observer observer_;
};

}  // namespace corvane::testsupport
