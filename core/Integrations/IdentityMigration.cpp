/*
 * Carries the user's data from the former name's places to the current ones and keeps a flag
 * asking for a permission review. `plan` keeps the candidate moves whose source exists. `perform`
 * merges each tree into its destination, copying only files that are not there yet, and logs a
 * failing move without stopping the others. `migrateDefaults` copies the former defaults domain's
 * keys that the new store lacks, once, guarded by a sentinel key. File work goes through
 * `FileManager`, and `SystemFileManager` is the one backed by the real file system.
 */
#include "Integrations/IdentityMigration.h"

#include <sys/stat.h>

#include <cerrno>
#include <exception>
#include <nlohmann/json.hpp>

#include "Foundation/FileSystem.h"
#include "Foundation/Log.h"
#include "Foundation/Path.h"
#include "Foundation/SystemError.h"

namespace corvane::IdentityMigration {

namespace {

// Both the subject and the error's text are logged as private values.
void logFailure(std::string_view format, const std::string& subject, const std::exception& error) {
    Log::migration().error(format, {Log::privateValue(subject), Log::privateValue(error.what())});
}

// Merges one tree into its new place; an existing file is never overwritten. Gives the number
// of files copied; the first failure is thrown at once.
int copyTree(const std::string& from, const std::string& to, FileManager& fileManager) {
    // `entryType` uses `lstat`, so a link is `other` and is never followed into another tree.
    switch (fileManager.entryType(from)) {
        case FileManager::EntryType::folder: {
            // The folder is created or reused before its entries, so merging into an existing
            // folder keeps whatever is already there.
            fileManager.createDirectories(to);
            int count = 0;
            for (const std::string& name : fileManager.listFolder(from))
                count += copyTree(Path::join(from, name), Path::join(to, name), fileManager);
            return count;
        }
        case FileManager::EntryType::regularFile:
            // A file already at the destination is kept and counts 0.
            if (fileManager.exists(to)) return 0;
            fileManager.copyFile(from, to);
            return 1;
        // Links, sockets and other special entries are skipped.
        case FileManager::EntryType::other: return 0;
    }
    return 0;
}

}  // namespace

FileManager::~FileManager() = default;

FileManager::EntryType SystemFileManager::entryType(const std::string& path) const {
    struct stat status {};
    // Throws when the entry cannot be examined; a missing source ends its move there.
    if (::lstat(path.c_str(), &status) != 0) throwSystemError(errno, "lstat", path);
    if (S_ISDIR(status.st_mode)) return EntryType::folder;
    if (S_ISREG(status.st_mode)) return EntryType::regularFile;
    return EntryType::other;
}

bool SystemFileManager::exists(const std::string& path) const {
    struct stat status {};
    // `lstat` is used, so a link counts as existing even when its target does not.
    return ::lstat(path.c_str(), &status) == 0;
}

void SystemFileManager::createDirectories(const std::string& path) { FileSystem::createDirectories(path, 0700); }

std::vector<std::string> SystemFileManager::listFolder(const std::string& path) const {
    return FileSystem::listFolder(path);
}

void SystemFileManager::copyFile(const std::string& from, const std::string& to) {
    // A copy cut short by the process ending must not stand at `to`: later runs skip what is
    // there, so it would stay truncated for good.
    FileSystem::copyFileIfAbsent(from, to);
}

// Three moves, each taking a former-name folder (the dot folder in the home, the application
// support folder, the home workspace folder) to its current-name place in the same parent.
std::vector<Move> standardCandidates(const std::string& home, const std::string& applicationSupport) {
    return {
        {Path::join(home, Legacy::dotDirectory), Path::join(home, ".corvane")},
        {Path::join(applicationSupport, Legacy::supportDirectory), Path::join(applicationSupport, "Corvane")},
        {Path::join(home, Legacy::workspaceDirectory), Path::join(home, "Corvane")},
    };
}

Plan plan(const std::vector<Move>& candidates, bool hasLegacyHooks,
          const std::function<bool(const std::string&)>& exists) {
    Plan result;
    // Only the source is checked here; what is already at the destination is handled during the
    // merge.
    for (const Move& move : candidates)
        if (exists(move.from)) result.copies.push_back(move);
    result.reinstallsHooks = hasLegacyHooks;
    return result;
}

std::vector<Move> perform(const Plan& plan, FileManager& fileManager) {
    std::vector<Move> copied;
    for (const Move& move : plan.copies) {
        try {
            const std::string holder = Path::parent(move.to);
            if (!holder.empty()) fileManager.createDirectories(holder);
            // A move is reported only when at least one file was copied: a tree whose files all
            // existed already, or one holding only folders, is left out.
            if (copyTree(move.from, move.to, fileManager) > 0) copied.push_back(move);
        } catch (const std::exception& error) {
            // A failure ends only this move, which is left out even if some files were already
            // copied; the later moves still run.
            logFailure("could not migrate %{private}s — %{private}s", move.from, error);
        }
    }
    return copied;
}

int migrateDefaults(std::string_view fromDomain, UserDefaultsStore& into, std::string_view sentinel) {
    try {
        // A sentinel already set means the migration ran; when the sentinel cannot be read,
        // nothing is migrated this time.
        if (into.value(sentinel)) return 0;
    } catch (const std::exception& error) {
        logFailure("could not read the defaults key %{private}s — %{private}s", std::string(sentinel), error);
        return 0;
    }
    nlohmann::json former = nlohmann::json::object();
    try {
        // A missing domain or a failed read leaves an empty object, so no keys are copied but the
        // sentinel is still set.
        if (auto store = into.openDomain(fromDomain)) former = store->persistentDomain();
    } catch (const std::exception& error) {
        logFailure("could not read the defaults domain %{private}s — %{private}s", std::string(fromDomain), error);
    }

    int count = 0;
    if (former.is_object()) {
        for (const auto& [key, value] : former.items()) {
            try {
                // A key already in the new store keeps its value. For example, with former {a: 1,
                // b: 2} and b already present, only a is copied and the count is 1.
                if (into.value(key)) continue;
                into.set(key, value);
                ++count;
            } catch (const std::exception& error) {
                logFailure("could not migrate the defaults key %{private}s — %{private}s", key, error);
            }
        }
    }
    try {
        // Set even after failed keys, so the migration does not repeat and those keys are not
        // tried again.
        into.set(sentinel, true);
    } catch (const std::exception& error) {
        logFailure("could not migrate the defaults key %{private}s — %{private}s", std::string(sentinel), error);
    }
    return count;
}

void flagPermissionReview(UserDefaultsStore& defaults) { defaults.set(kPermissionReviewKey, true); }

bool needsPermissionReview(const UserDefaultsStore& defaults) {
    try {
        const auto value = defaults.value(kPermissionReviewKey);
        if (!value) return false;
        if (value->is_boolean()) return value->get<bool>();
        // A number counts as set unless it is zero (1 is true, 0 false); strings, other types and
        // a failed read count as not set.
        if (value->is_number()) return value->get<double>() != 0;
        return false;
    } catch (const std::exception&) {
        return false;
    }
}

// Removing the key makes `needsPermissionReview` false again.
void clearPermissionReview(UserDefaultsStore& defaults) { defaults.remove(kPermissionReviewKey); }

}  // namespace corvane::IdentityMigration
