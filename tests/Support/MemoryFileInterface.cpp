#include "Support/MemoryFileInterface.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <deque>

#include "Foundation/Path.h"
#include "Foundation/SystemCall.h"
#include "Foundation/SystemError.h"

namespace corvane::testsupport {

namespace {

constexpr mode_t kDefaultFileMode = 0666 & ~mode_t{022};
// As the kernel's limit on links followed while resolving one path.
constexpr int kMaxLinks = 40;

using Kind = MemoryFileInterface::Entry::Kind;

std::deque<std::string> componentsOf(std::string_view path) {
    std::deque<std::string> components;
    std::size_t position = 0;
    while (position <= path.size()) {
        std::size_t slash = path.find('/', position);
        if (slash == std::string_view::npos) slash = path.size();
        if (slash > position) components.emplace_back(path.substr(position, slash - position));
        position = slash + 1;
    }
    return components;
}

// The path as rules and set-up name it: absolute and lexically clean.
std::string absolute(std::string_view path) {
    return Path::standardized(Path::isAbsolute(path) ? std::string(path) : "/" + std::string(path));
}

using SystemCall::isMissing;

}  // namespace

void PrintTo(const MemoryFileInterface::Entry& entry, std::ostream* out) {
    static const char* const kinds[] = {"file", "folder", "link"};
    char mode[8];
    std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(entry.mode));
    *out << kinds[static_cast<int>(entry.kind)] << " " << mode;
    if (entry.kind != Kind::folder) *out << " \"" << entry.data << "\"";
}

void MemoryFileInterface::put(const std::string& path, Entry entry) {
    const std::string where = absolute(path);
    const std::string folder = Path::parent(where);
    if (folder != "/" && (entries_.find(folder) == entries_.end() || entries_[folder].kind != Kind::folder))
        addFolder(folder);
    entry.changed = time_;
    entries_[where] = std::move(entry);
}

void MemoryFileInterface::addFile(const std::string& path, std::string_view contents, mode_t mode) {
    put(path, Entry{Kind::file, std::string(contents), mode & 07777, ++serials_});
}

void MemoryFileInterface::addFolder(const std::string& path, mode_t mode) {
    if (absolute(path) == "/") return;
    put(path, Entry{Kind::folder, "", mode & 07777});
}

void MemoryFileInterface::addLink(const std::string& path, const std::string& destination) {
    put(path, Entry{Kind::link, destination, 0777});
}

void MemoryFileInterface::failAt(Operation operation, const std::string& path, int error) {
    failures_.push_back(Failure{operation, absolute(path), false, error});
}

void MemoryFileInterface::failInside(Operation operation, const std::string& folder, int error) {
    failures_.push_back(Failure{operation, absolute(folder), true, error});
}

void MemoryFileInterface::cutWriteShort(const std::string& path, std::size_t bytes, int error) {
    failures_.push_back(Failure{Operation::write, absolute(path), false, error, bytes});
}

void MemoryFileInterface::cutWritesShortInside(const std::string& folder, std::size_t bytes, int error) {
    failures_.push_back(Failure{Operation::write, absolute(folder), true, error, bytes});
}

void MemoryFileInterface::makeReadOnly(const std::string& folder, int error) {
    for (Operation operation : {Operation::createFolder, Operation::create, Operation::rename, Operation::remove})
        failInside(operation, folder, error);
}

void MemoryFileInterface::clearFailures() { failures_.clear(); }

const MemoryFileInterface::Failure* MemoryFileInterface::failureFor(Operation operation, std::string_view path,
                                                                    std::string_view alsoPath) const {
    for (const Failure& failure : failures_) {
        if (failure.operation != operation) continue;
        for (std::string_view candidate : {path, alsoPath}) {
            if (candidate.empty()) continue;
            const std::string where = absolute(candidate);
            if (failure.inside ? Path::parent(where) == failure.path && where != "/" : where == failure.path)
                return &failure;
        }
    }
    return nullptr;
}

void MemoryFileInterface::throwOnFailure(Operation operation, const char* call, const std::string& path,
                                         std::string_view alsoPath) const {
    if (const Failure* failure = failureFor(operation, path, alsoPath)) throwSystemError(failure->error, call, path);
}

MemoryFileInterface::Resolved MemoryFileInterface::resolve(std::string_view path, bool followLast) const {
    std::deque<std::string> pending = componentsOf(path);
    std::string current = "/";
    int links = 0;
    while (!pending.empty()) {
        const std::string name = std::move(pending.front());
        pending.pop_front();
        const bool last = pending.empty();
        if (name == ".") continue;
        if (name == "..") {
            current = Path::parent(current);
            continue;
        }
        const std::string next = Path::join(current, name);
        const auto found = entries_.find(next);
        if (found == entries_.end()) {
            if (last) return {next, 0};
            return {"", ENOENT};
        }
        const Entry& entry = found->second;
        if (entry.kind == Kind::link && (!last || followLast)) {
            if (++links > kMaxLinks) return {"", ELOOP};
            std::deque<std::string> destination = componentsOf(entry.data);
            pending.insert(pending.begin(), destination.begin(), destination.end());
            if (Path::isAbsolute(entry.data)) current = "/";
            continue;
        }
        if (!last && entry.kind != Kind::folder) return {"", ENOTDIR};
        current = next;
    }
    return {current, 0};
}

const MemoryFileInterface::Entry* MemoryFileInterface::find(std::string_view path, bool followLast) const {
    static const Entry root{Kind::folder, "", 0755};
    const Resolved resolved = resolve(path, followLast);
    if (resolved.error != 0) return nullptr;
    if (resolved.path == "/") return &root;
    const auto found = entries_.find(resolved.path);
    return found == entries_.end() ? nullptr : &found->second;
}

std::optional<std::string> MemoryFileInterface::readFile(const std::string& path) const {
    throwOnFailure(Operation::read, "open", path);
    const Resolved resolved = resolve(path, true);
    if (resolved.error != 0) {
        if (isMissing(resolved.error)) return std::nullopt;
        throwSystemError(resolved.error, "open", path);
    }
    const Entry* entry = find(path, true);
    if (entry == nullptr) return std::nullopt;
    if (entry->kind == Kind::folder) throwSystemError(EISDIR, "read", path);
    return entry->data;
}

std::optional<std::string> MemoryFileInterface::readFileRange(const std::string& path, std::uint64_t offset,
                                                              std::size_t length) const {
    const std::optional<std::string> whole = readFile(path);
    if (!whole) return std::nullopt;
    if (offset >= whole->size()) return std::string();
    return whole->substr(static_cast<std::size_t>(offset), length);
}

std::optional<std::uint64_t> MemoryFileInterface::fileSize(const std::string& path) const {
    throwOnFailure(Operation::read, "stat", path);
    const Entry* entry = find(path, true);
    if (entry == nullptr) return std::nullopt;
    // Only a regular file's size is asked for; a folder here has none.
    return entry->kind == Kind::file ? entry->data.size() : 0;
}

bool MemoryFileInterface::fileExists(const std::string& path) const { return find(path, true) != nullptr; }

bool MemoryFileInterface::isRegularFile(const std::string& path) const {
    const Entry* entry = find(path, true);
    return entry != nullptr && entry->kind == Kind::file;
}

bool MemoryFileInterface::isSymbolicLink(const std::string& path) const {
    const Entry* entry = find(path, false);
    return entry != nullptr && entry->kind == Kind::link;
}

std::optional<FileInterface::EntryKind> MemoryFileInterface::entryKind(const std::string& path) const {
    throwOnFailure(Operation::read, "lstat", path);
    const Resolved resolved = resolve(path, false);
    if (resolved.error != 0) {
        if (isMissing(resolved.error)) return std::nullopt;
        throwSystemError(resolved.error, "lstat", path);
    }
    const Entry* entry = find(path, false);
    if (entry == nullptr) return std::nullopt;
    switch (entry->kind) {
        case Kind::file: return EntryKind::regularFile;
        case Kind::folder: return EntryKind::folder;
        case Kind::link: return EntryKind::symbolicLink;
    }
    return EntryKind::other;
}

std::optional<mode_t> MemoryFileInterface::fileMode(const std::string& path) const {
    const Entry* entry = find(path, true);
    if (entry == nullptr) return std::nullopt;
    return entry->mode;
}

std::optional<uid_t> MemoryFileInterface::fileOwner(const std::string& path) const {
    if (find(path, true) == nullptr) return std::nullopt;
    return ::geteuid();
}

std::optional<FileVersion> MemoryFileInterface::fileVersion(const std::string& path) const {
    const Entry* entry = find(path, true);
    if (entry == nullptr) return std::nullopt;
    return FileVersion{.inode = entry->serial,
                       .size = entry->kind == Kind::file ? entry->data.size() : 0,
                       .modifiedNanosecondsSince1970 = static_cast<std::int64_t>(entry->serial)};
}

std::optional<Date> MemoryFileInterface::changeTime(const std::string& path) const {
    const Entry* entry = find(path, true);
    if (entry == nullptr) return std::nullopt;
    return entry->changed;
}

std::string MemoryFileInterface::readSymbolicLink(const std::string& path) const {
    throwOnFailure(Operation::readLink, "readlink", path);
    const Resolved resolved = resolve(path, false);
    if (resolved.error != 0) throwSystemError(resolved.error, "readlink", path);
    const Entry* entry = find(path, false);
    if (entry == nullptr) throwSystemError(ENOENT, "readlink", path);
    if (entry->kind != Kind::link) throwSystemError(EINVAL, "readlink", path);
    return entry->data;
}

std::optional<std::string> MemoryFileInterface::realPath(const std::string& path) const {
    if (find(path, true) == nullptr) return std::nullopt;
    return resolve(path, true).path;
}

std::vector<std::string> MemoryFileInterface::listFolder(const std::string& path) const {
    throwOnFailure(Operation::list, "opendir", path);
    const Resolved resolved = resolve(path, true);
    if (resolved.error != 0) throwSystemError(resolved.error, "opendir", path);
    const Entry* entry = find(path, true);
    if (entry == nullptr) throwSystemError(ENOENT, "opendir", path);
    if (entry->kind != Kind::folder) throwSystemError(ENOTDIR, "opendir", path);
    std::vector<std::string> names;
    for (const auto& [where, _] : entries_)
        if (Path::parent(where) == resolved.path) names.push_back(Path::lastComponent(where));
    std::sort(names.begin(), names.end());
    return names;
}

void MemoryFileInterface::createDirectories(const std::string& path, mode_t mode) {
    if (path.empty()) return;
    std::string prefix = Path::isAbsolute(path) ? "/" : "";
    for (const std::string& component : componentsOf(path)) {
        prefix = Path::join(prefix, component);
        if (component == "." || component == "..") continue;
        const Entry* entry = find(prefix, true);
        if (entry != nullptr && entry->kind == Kind::folder) continue;
        if (entry != nullptr || find(prefix, false) != nullptr) throwSystemError(ENOTDIR, "mkdir", prefix);
        throwOnFailure(Operation::createFolder, "mkdir", prefix);
        const Resolved resolved = resolve(prefix, false);
        if (resolved.error != 0) throwSystemError(resolved.error, "mkdir", prefix);
        entries_[resolved.path] = Entry{Kind::folder, "", mode & 07777, 0, time_};
    }
}

void MemoryFileInterface::createNewFile(const std::string& path, std::string_view target, std::string_view contents,
                                        std::optional<mode_t> mode) {
    throwOnFailure(Operation::create, "open", path, target);
    const Resolved resolved = resolve(path, false);
    if (resolved.error != 0) throwSystemError(resolved.error, "open", path);
    if (resolved.path == "/" || entries_.count(resolved.path) != 0) throwSystemError(EEXIST, "open", path);
    Entry& entry = entries_[resolved.path];
    entry = Entry{Kind::file, "", mode ? (*mode & 07777) : kDefaultFileMode, ++serials_, time_};
    if (const Failure* failure = failureFor(Operation::write, path, target)) {
        // What a full disk lets through lands first; the file is then removed, as promised.
        if (failure->afterBytes) entry.data = contents.substr(0, std::min(*failure->afterBytes, contents.size()));
        const int error = failure->error;
        entries_.erase(resolved.path);
        throwSystemError(error, "write", path);
    }
    entry.data = contents;
}

void MemoryFileInterface::createFileExclusively(const std::string& path, std::string_view contents,
                                                std::optional<mode_t> mode) {
    createNewFile(path, {}, contents, mode);
}

void MemoryFileInterface::writeFileAtomically(const std::string& path, std::string_view contents,
                                              std::optional<mode_t> mode) {
    if (path.empty()) throwSystemError(ENOENT, "write", path);
    const std::string name = Path::lastComponent(path);
    if (name == "/" || name == "." || name == "..") throwSystemError(EISDIR, "write", path);
    const std::string folder = Path::parent(path);
    createDirectories(folder, 0700);
    const std::string temporary = temporaryBeside(path);
    createNewFile(temporary, path, contents, mode);
    try {
        throwOnFailure(Operation::rename, "rename", path, temporary);
        rename(temporary, path);
    } catch (...) {
        entries_.erase(resolve(temporary, false).path);
        throw;
    }
}

std::string MemoryFileInterface::temporaryBeside(const std::string& path) {
    return Path::join(Path::parent(path),
                      "." + Path::lastComponent(path) + "." + std::to_string(++temporaryFiles_) + ".tmp");
}

void MemoryFileInterface::rename(const std::string& from, const std::string& to) {
    const Resolved source = resolve(from, false);
    if (source.error != 0) throwSystemError(source.error, "rename", to);
    const auto moving = entries_.find(source.path);
    if (moving == entries_.end()) throwSystemError(ENOENT, "rename", to);
    const Resolved destination = resolve(to, false);
    if (destination.error != 0) throwSystemError(destination.error, "rename", to);
    if (destination.path == source.path) return;
    const std::string inSource = source.path + "/";
    if (destination.path.starts_with(inSource)) throwSystemError(EINVAL, "rename", to);

    const bool movesFolder = moving->second.kind == Kind::folder;
    if (const auto there = entries_.find(destination.path); there != entries_.end()) {
        const bool replacesFolder = there->second.kind == Kind::folder;
        if (movesFolder && !replacesFolder) throwSystemError(ENOTDIR, "rename", to);
        if (!movesFolder && replacesFolder) throwSystemError(EISDIR, "rename", to);
        // Looked at directly, not through listFolder: a failure asked of listing is not renaming's.
        const std::string inDestination = destination.path + "/";
        const auto inside = entries_.lower_bound(inDestination);
        if (replacesFolder && inside != entries_.end() && inside->first.starts_with(inDestination))
            throwSystemError(ENOTEMPTY, "rename", to);
        entries_.erase(there);
    }
    std::map<std::string, Entry> moved;
    for (auto entry = entries_.begin(); entry != entries_.end();) {
        if (entry->first == source.path || entry->first.starts_with(inSource)) {
            if (entry->first == source.path) entry->second.changed = time_;
            moved[destination.path + entry->first.substr(source.path.size())] = std::move(entry->second);
            entry = entries_.erase(entry);
        } else {
            ++entry;
        }
    }
    entries_.merge(moved);
}

void MemoryFileInterface::renameFile(const std::string& from, const std::string& to) {
    throwOnFailure(Operation::rename, "rename", to, from);
    rename(from, to);
}

void MemoryFileInterface::removeFile(const std::string& path) {
    throwOnFailure(Operation::remove, "remove", path);
    const Resolved resolved = resolve(path, false);
    if (resolved.error != 0) {
        if (isMissing(resolved.error)) return;
        throwSystemError(resolved.error, "remove", path);
    }
    const auto found = entries_.find(resolved.path);
    if (found == entries_.end()) return;
    if (found->second.kind == Kind::folder) throwSystemError(EISDIR, "remove", path);
    entries_.erase(found);
}

void MemoryFileInterface::removeTree(const std::string& path) {
    const Resolved resolved = resolve(path, false);
    if (resolved.error != 0) {
        if (isMissing(resolved.error)) return;
        throwSystemError(resolved.error, "remove", path);
    }
    const auto found = entries_.find(resolved.path);
    if (found == entries_.end()) return;
    if (found->second.kind == Kind::folder) {
        for (const std::string& name : listFolder(resolved.path)) removeTree(Path::join(path, name));
    }
    throwOnFailure(Operation::remove, "remove", path);
    entries_.erase(resolved.path);
}

void MemoryFileInterface::setFileMode(const std::string& path, mode_t mode) {
    throwOnFailure(Operation::setMode, "chmod", path);
    const Resolved resolved = resolve(path, true);
    if (resolved.error != 0) throwSystemError(resolved.error, "chmod", path);
    const auto found = entries_.find(resolved.path);
    if (found == entries_.end()) throwSystemError(ENOENT, "chmod", path);
    found->second.mode = mode & 07777;
    found->second.changed = time_;
}

bool MemoryFileInterface::copyFileIfAbsent(const std::string& from, const std::string& to) {
    throwOnFailure(Operation::read, "open", from);
    const Resolved source = resolve(from, true);
    if (source.error != 0) throwSystemError(source.error, "open", from);
    const Entry* entry = find(from, true);
    if (entry == nullptr) throwSystemError(ENOENT, "open", from);
    if (entry->kind != Kind::file) throwSystemError(entry->kind == Kind::folder ? EISDIR : EINVAL, "copy", from);
    const std::string contents = entry->data;
    const mode_t mode = entry->mode;

    const std::string temporary = temporaryBeside(to);
    createNewFile(temporary, to, contents, mode);
    const std::string temporaryPath = resolve(temporary, false).path;
    const Resolved target = resolve(to, false);
    if (target.error != 0 || target.path == "/" || entries_.count(target.path) != 0) {
        entries_.erase(temporaryPath);
        if (target.error != 0) throwSystemError(target.error, "link", to);
        return false;  // something is there: left as it is
    }
    entries_[target.path] = std::move(entries_[temporaryPath]);
    entries_.erase(temporaryPath);
    return true;
}

}  // namespace corvane::testsupport
