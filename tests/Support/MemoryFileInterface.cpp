/*
 * Keeps a whole file tree in one ordered map from clean absolute paths to entries, and answers the
 * file calls from it with the errno and call name the system would give. Most calls first check
 * the failures a test has queued, matched by operation and either the exact path or the folder
 * holding it. They then resolve the path one component at a time, following links, before reading
 * or changing the map. Because the map is sorted, a folder's contents follow the key "<folder>/",
 * which emptiness checks find with lower_bound and renames find by prefix. The root is never
 * stored; find() answers for it.
 */
#include "Support/MemoryFileInterface.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <deque>

#include "Foundation/Path.h"
#include "Foundation/SystemCall.h"
#include "Foundation/SystemError.h"
#include "Foundation/TemporaryFile.h"

namespace corvane::testsupport {

namespace {

// Files created without a mode get 0666 less the usual 022 umask, which is 0644.
constexpr mode_t kDefaultFileMode = 0666 & ~mode_t{022};
// As the kernel's limit on links followed while resolving one path.
constexpr int kMaxLinks = 40;

using Kind = MemoryFileInterface::Entry::Kind;

// Splits on '/' and drops empty parts, so "/a//b/" gives "a" and "b". The loop runs until position
// passes the end, so a last part with no trailing slash is kept. "." and ".." stay for resolve()
// to handle.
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
    // A relative path is read from the root, not from any working folder.
    return Path::standardized(Path::isAbsolute(path) ? std::string(path) : "/" + std::string(path));
}

using SystemCall::isMissing;

}  // namespace

// Shows an entry in test failures as its kind and four-digit octal mode. For files and links it
// also shows the data, which is either the contents or the link destination. The names array is
// indexed by the Kind value.
void PrintTo(const MemoryFileInterface::Entry& entry, std::ostream* out) {
    static const char* const kinds[] = {"file", "folder", "link"};
    char mode[8];
    std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(entry.mode));
    *out << kinds[static_cast<int>(entry.kind)] << " " << mode;
    if (entry.kind != Kind::folder) *out << " \"" << entry.data << "\"";
}

// Set-up entry point that ignores queued failures. When the parent is absent or is not a folder,
// it is created as a folder; through addFolder this repeats for each missing ancestor. A file or
// link in the way is overwritten. The entry is stamped with the current change time.
void MemoryFileInterface::put(const std::string& path, Entry entry) {
    const std::string where = absolute(path);
    const std::string folder = Path::parent(where);
    if (folder != "/" && (entries_.find(folder) == entries_.end() || entries_[folder].kind != Kind::folder))
        addFolder(folder);
    entry.changed = time_;
    entries_[where] = std::move(entry);
}

void MemoryFileInterface::addFile(const std::string& path, std::string_view contents, mode_t mode) {
    // Each file gets a fresh serial, which status() reports as both inode and modification time,
    // so rewriting a path reads as a new version. Mode bits above 07777 are dropped.
    put(path, Entry{Kind::file, std::string(contents), mode & 07777, ++serials_});
}

void MemoryFileInterface::addFolder(const std::string& path, mode_t mode) {
    // The root is never stored, so adding it does nothing; this also ends put()'s climb through
    // the ancestors.
    if (absolute(path) == "/") return;
    put(path, Entry{Kind::folder, "", mode & 07777});
}

void MemoryFileInterface::addLink(const std::string& path, const std::string& destination) {
    // A link keeps its destination unresolved in data, with a fixed mode of 0777.
    put(path, Entry{Kind::link, destination, 0777});
}

// Queues a failure for exactly this path, or, for create and write, for a temporary file tied to
// it. Queued failures stay until clearFailures().
void MemoryFileInterface::failAt(Operation operation, const std::string& path, int error) {
    failures_.push_back(Failure{operation, absolute(path), false, error});
}

// Matches entries directly inside the folder only: not the folder itself, and not deeper levels.
void MemoryFileInterface::failInside(Operation operation, const std::string& folder, int error) {
    failures_.push_back(Failure{operation, absolute(folder), true, error});
}

// createFileExclusively keeps the first `bytes` of the contents, then fails with `error` and
// removes the file.
void MemoryFileInterface::cutWriteShort(const std::string& path, std::size_t bytes, int error) {
    failures_.push_back(Failure{Operation::write, absolute(path), false, error, bytes});
}

void MemoryFileInterface::cutWritesShortInside(const std::string& folder, std::size_t bytes, int error) {
    failures_.push_back(Failure{Operation::write, absolute(folder), true, error, bytes});
}

// Blocks every operation that adds, renames, swaps or removes an entry directly inside the folder.
// Reading, listing and chmod still work.
void MemoryFileInterface::makeReadOnly(const std::string& folder, int error) {
    for (Operation operation :
         {Operation::createFolder, Operation::create, Operation::rename, Operation::exchange, Operation::remove})
        failInside(operation, folder, error);
}

void MemoryFileInterface::clearFailures() { failures_.clear(); }

// Returns the first queued failure, in queue order, that matches the operation and either path.
// `alsoPath` lets a rename or exchange fail on its source as well as its destination.
const MemoryFileInterface::Failure* MemoryFileInterface::failureFor(Operation operation, std::string_view path,
                                                                    std::string_view alsoPath) const {
    // A new file made beside a target stands for it.
    const bool makesAFile = operation == Operation::create || operation == Operation::write;
    for (const Failure& failure : failures_) {
        if (failure.operation != operation) continue;
        for (std::string_view candidate : {path, alsoPath}) {
            // An empty `alsoPath` means no second path was given.
            if (candidate.empty()) continue;
            const std::string where = absolute(candidate);
            // The extra check keeps the root itself from matching a failure queued inside "/".
            if (failure.inside ? Path::parent(where) == failure.path && where != "/"
                               : where == failure.path || (makesAFile && TemporaryFile::isPathFor(where, failure.path)))
                return &failure;
        }
    }
    return nullptr;
}

void MemoryFileInterface::throwOnFailure(Operation operation, const char* call, const std::string& path,
                                         std::string_view alsoPath) const {
    // The thrown error always names `path`, even when the match was on `alsoPath`.
    if (const Failure* failure = failureFor(operation, path, alsoPath)) throwSystemError(failure->error, call, path);
}

// Walks the components from the root as the kernel does. "." is skipped. ".." moves to the parent
// of the path resolved so far, after links, not lexically. A link's destination is pushed in front
// of what remains. A missing last component still resolves to the name it would have, so creators
// can use it. A missing earlier component gives ENOENT. Example: if "/a" is a link to "b", then
// "/a/c" continues as b, c from "/", giving "/b/c".
MemoryFileInterface::Resolved MemoryFileInterface::resolve(std::string_view path, bool followLast) const {
    std::deque<std::string> pending = componentsOf(path);
    std::string current = "/";
    // Links are counted over the whole walk, not per component; more than kMaxLinks in total gives
    // ELOOP.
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
        // Links in the middle are always followed. The last one is followed only when followLast
        // is set, which gives the lstat view otherwise.
        if (entry.kind == Kind::link && (!last || followLast)) {
            if (++links > kMaxLinks) return {"", ELOOP};
            std::deque<std::string> destination = componentsOf(entry.data);
            pending.insert(pending.begin(), destination.begin(), destination.end());
            // A relative destination is read from `current`, which still names the link's folder.
            if (Path::isAbsolute(entry.data)) current = "/";
            continue;
        }
        // The last component may be of any kind, but every earlier one must be a folder.
        if (!last && entry.kind != Kind::folder) return {"", ENOTDIR};
        current = next;
    }
    return {current, 0};
}

const MemoryFileInterface::Entry* MemoryFileInterface::find(std::string_view path, bool followLast) const {
    // The root has no map entry, so this fixed folder with mode 0755 answers for it.
    static const Entry root{Kind::folder, "", 0755};
    const Resolved resolved = resolve(path, followLast);
    // Every resolution error reads as absent here. Callers that must tell errors apart resolve
    // first.
    if (resolved.error != 0) return nullptr;
    if (resolved.path == "/") return &root;
    const auto found = entries_.find(resolved.path);
    return found == entries_.end() ? nullptr : &found->second;
}

std::optional<std::string> MemoryFileInterface::readFileRange(const std::string& path, std::uint64_t offset,
                                                              std::size_t length) const {
    // A queued read failure is checked before the path, so it hits even a missing path.
    throwOnFailure(Operation::read, "open", path);
    const Resolved resolved = resolve(path, true);
    if (resolved.error != 0) {
        // Errors that isMissing counts as absence give nullopt; any other error throws.
        if (isMissing(resolved.error)) return std::nullopt;
        throwSystemError(resolved.error, "open", path);
    }
    const Entry* entry = find(path, true);
    // Resolution succeeds when only the last component is missing, so that absence is caught here.
    if (entry == nullptr) return std::nullopt;
    if (entry->kind == Kind::folder) throwSystemError(EISDIR, "read", path);
    // Reading at or past the end gives an empty string, not nullopt. A range that runs past the
    // end is cut by substr: for "hello", offset 3 and length 10 give "lo".
    if (offset >= entry->data.size()) return std::string();
    return entry->data.substr(static_cast<std::size_t>(offset), length);
}

std::optional<FileInterface::Status> MemoryFileInterface::status(const std::string& path, FollowLinks follow) const {
    const bool followed = follow == FollowLinks::yes;
    const char* const call = followed ? "stat" : "lstat";
    throwOnFailure(Operation::read, call, path);
    const Resolved resolved = resolve(path, followed);
    if (resolved.error != 0) {
        if (isMissing(resolved.error)) return std::nullopt;
        throwSystemError(resolved.error, call, path);
    }
    const Entry* entry = find(path, followed);
    if (entry == nullptr) return std::nullopt;
    // Indexed by Kind in the order file, folder, link.
    static constexpr EntryKind kinds[] = {EntryKind::regularFile, EntryKind::folder, EntryKind::symbolicLink};
    // The owner is always the effective user. The serial fills both inode and modification time,
    // so two writes of identical bytes still differ. Folders report size 0.
    return Status{
        .kind = kinds[static_cast<int>(entry->kind)],
        .mode = entry->mode,
        .owner = ::geteuid(),
        .version = FileVersion{.inode = entry->serial,
                               .size = entry->kind == Kind::folder ? 0 : entry->data.size(),
                               .modifiedNanosecondsSince1970 = static_cast<std::int64_t>(entry->serial)},
        .changed = entry->changed,
    };
}

std::string MemoryFileInterface::readSymbolicLink(const std::string& path) const {
    throwOnFailure(Operation::readLink, "readlink", path);
    // The last component is not followed, so the link itself is read. Every resolution error
    // throws, missing paths included.
    const Resolved resolved = resolve(path, false);
    if (resolved.error != 0) throwSystemError(resolved.error, "readlink", path);
    const Entry* entry = find(path, false);
    if (entry == nullptr) throwSystemError(ENOENT, "readlink", path);
    // As with readlink, a path that exists but is not a link gives EINVAL.
    if (entry->kind != Kind::link) throwSystemError(EINVAL, "readlink", path);
    return entry->data;
}

std::optional<std::string> MemoryFileInterface::realPath(const std::string& path) const {
    // Returns nullopt for a missing path; otherwise the path with every link followed and "." and
    // ".." applied.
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
    // Scans the whole map for keys whose parent is the resolved folder, so listing through a link
    // lists its destination.
    for (const auto& [where, _] : entries_)
        if (Path::parent(where) == resolved.path) names.push_back(Path::lastComponent(where));
    std::sort(names.begin(), names.end());
    return names;
}

void MemoryFileInterface::createDirectory(const std::string& path, mode_t mode) {
    // What is there is found before any failure asked for, as mkdir does.
    const Resolved resolved = resolve(path, false);
    if (resolved.error != 0) throwSystemError(resolved.error, "mkdir", path);
    // Any existing entry, even a dangling link, gives EEXIST before a queued createFolder failure
    // is checked.
    if (resolved.path == "/" || entries_.count(resolved.path) != 0) throwSystemError(EEXIST, "mkdir", path);
    throwOnFailure(Operation::createFolder, "mkdir", path);
    // Because resolve() succeeded, the parent exists. The new folder gets serial 0 and the current
    // change time.
    entries_[resolved.path] = Entry{Kind::folder, "", mode & 07777, 0, time_};
}

void MemoryFileInterface::createFileExclusively(const std::string& path, std::string_view contents,
                                                std::optional<mode_t> mode) {
    // Unlike mkdir, a queued create failure wins over EEXIST.
    throwOnFailure(Operation::create, "open", path);
    const Resolved resolved = resolve(path, false);
    if (resolved.error != 0) throwSystemError(resolved.error, "open", path);
    if (resolved.path == "/" || entries_.count(resolved.path) != 0) throwSystemError(EEXIST, "open", path);
    Entry& entry = entries_[resolved.path];
    entry = Entry{Kind::file, "", mode ? (*mode & 07777) : kDefaultFileMode, ++serials_, time_};
    // Only a queued write failure on this path, or on a temporary file tied to it, applies here.
    if (const Failure* failure = failureFor(Operation::write, path)) {
        // What a full disk lets through lands first; the file is then removed, as promised.
        if (failure->afterBytes) entry.data = contents.substr(0, std::min(*failure->afterBytes, contents.size()));
        const int error = failure->error;
        entries_.erase(resolved.path);
        throwSystemError(error, "write", path);
    }
    entry.data = contents;
}

// Applies the system's rename rules with no queued-failure check; renameFile adds that check. A
// folder moves with every key under "<from>/", rewritten to the new prefix, so "/a" to "/b" moves
// "/a/x" to "/b/x". Renaming a path onto itself does nothing. Every error names the destination.
void MemoryFileInterface::rename(const std::string& from, const std::string& to) {
    const Resolved source = resolve(from, false);
    if (source.error != 0) throwSystemError(source.error, "rename", to);
    const auto moving = entries_.find(source.path);
    if (moving == entries_.end()) throwSystemError(ENOENT, "rename", to);
    const Resolved destination = resolve(to, false);
    if (destination.error != 0) throwSystemError(destination.error, "rename", to);
    if (destination.path == source.path) return;
    // The trailing slash keeps "/ab" from counting as inside "/a".
    const std::string inSource = source.path + "/";
    // Moving a folder into its own subtree gives EINVAL.
    if (destination.path.starts_with(inSource)) throwSystemError(EINVAL, "rename", to);

    const bool movesFolder = moving->second.kind == Kind::folder;
    if (const auto there = entries_.find(destination.path); there != entries_.end()) {
        const bool replacesFolder = there->second.kind == Kind::folder;
        if (movesFolder && !replacesFolder) throwSystemError(ENOTDIR, "rename", to);
        if (!movesFolder && replacesFolder) throwSystemError(EISDIR, "rename", to);
        // Looked at directly, not through listFolder: a failure asked of listing is not renaming's.
        const std::string inDestination = destination.path + "/";
        // The first key at or after "<dest>/" starts with that prefix exactly when the folder has
        // children.
        const auto inside = entries_.lower_bound(inDestination);
        if (replacesFolder && inside != entries_.end() && inside->first.starts_with(inDestination))
            throwSystemError(ENOTEMPTY, "rename", to);
        entries_.erase(there);
    }
    // Moved keys are gathered apart and merged in afterwards, so the loop never meets a key it has
    // just written.
    std::map<std::string, Entry> moved;
    for (auto entry = entries_.begin(); entry != entries_.end();) {
        if (entry->first == source.path || entry->first.starts_with(inSource)) {
            // Only the moved entry gets a new change time, not the entries inside it.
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
    // A queued rename failure may match either the destination or the source.
    throwOnFailure(Operation::rename, "rename", to, from);
    rename(from, to);
}

void MemoryFileInterface::exchangeFiles(const std::string& first, const std::string& second) {
    throwOnFailure(Operation::exchange, "exchange", second, first);
    const Resolved one = resolve(first, false);
    if (one.error != 0) throwSystemError(one.error, "exchange", second);
    const Resolved other = resolve(second, false);
    if (other.error != 0) throwSystemError(other.error, "exchange", second);
    const auto a = entries_.find(one.path);
    const auto b = entries_.find(other.path);
    if (a == entries_.end() || b == entries_.end()) throwSystemError(ENOENT, "exchange", second);
    // When both names resolve to the same entry, nothing is swapped.
    if (a == b) return;
    // Files only: the system's tests never swap folders.
    if (a->second.kind == Kind::folder || b->second.kind == Kind::folder) throwSystemError(EINVAL, "exchange", second);
    // The whole entry is swapped, serial included, so each path takes over the other's contents,
    // mode and inode.
    std::swap(a->second, b->second);
    a->second.changed = time_;
    b->second.changed = time_;
}

void MemoryFileInterface::removeFile(const std::string& path) {
    // A missing path is not an error. A folder gives EISDIR. A link is removed itself, not its
    // destination.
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

void MemoryFileInterface::removeFolder(const std::string& path) {
    throwOnFailure(Operation::remove, "remove", path);
    const Resolved resolved = resolve(path, false);
    if (resolved.error != 0) {
        if (isMissing(resolved.error)) return;
        throwSystemError(resolved.error, "remove", path);
    }
    // The root cannot be removed and gives EBUSY.
    if (resolved.path == "/") throwSystemError(EBUSY, "remove", path);
    const auto found = entries_.find(resolved.path);
    if (found == entries_.end()) return;
    if (found->second.kind != Kind::folder) throwSystemError(ENOTDIR, "remove", path);
    const std::string inside = resolved.path + "/";
    const auto first = entries_.lower_bound(inside);
    // Only an empty folder is removed; lower_bound finds any child directly after "<folder>/".
    if (first != entries_.end() && first->first.starts_with(inside)) throwSystemError(ENOTEMPTY, "remove", path);
    entries_.erase(found);
}

void MemoryFileInterface::setFileMode(const std::string& path, mode_t mode) {
    // Follows links as chmod does, so the destination's mode changes. A dangling link gives
    // ENOENT.
    throwOnFailure(Operation::setMode, "chmod", path);
    const Resolved resolved = resolve(path, true);
    if (resolved.error != 0) throwSystemError(resolved.error, "chmod", path);
    const auto found = entries_.find(resolved.path);
    if (found == entries_.end()) throwSystemError(ENOENT, "chmod", path);
    found->second.mode = mode & 07777;
    found->second.changed = time_;
}

void MemoryFileInterface::linkFile(const std::string& from, const std::string& to) {
    // The new name is checked against create failures. The source is not followed, so linking a
    // symbolic link copies the link itself.
    throwOnFailure(Operation::create, "link", to);
    const Resolved source = resolve(from, false);
    if (source.error != 0) throwSystemError(source.error, "link", to);
    const auto linked = entries_.find(source.path);
    if (linked == entries_.end()) throwSystemError(ENOENT, "link", to);
    if (linked->second.kind == Kind::folder) throwSystemError(EPERM, "link", to);
    const Resolved target = resolve(to, false);
    if (target.error != 0) throwSystemError(target.error, "link", to);
    if (target.path == "/" || entries_.count(target.path) != 0) throwSystemError(EEXIST, "link", to);
    // The new path gets a copy of the entry, serial included, so both names report the same inode.
    // A later change to one does not reach the other.
    Entry entry = linked->second;
    entry.changed = time_;
    entries_[target.path] = std::move(entry);
}

// Nothing needs flushing, because every change is already in the map.
void MemoryFileInterface::syncFolder(const std::string&) {}

}  // namespace corvane::testsupport
