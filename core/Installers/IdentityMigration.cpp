/*
 * Carries a user's data from the system's former folders and defaults domain into the current
 * ones. plan keeps the candidate moves whose source exists. perform merges each tree without
 * overwriting anything, and it logs and skips a failed move. migrateDefaults copies keys the new
 * store lacks and then sets a sentinel so it runs once. The permission-review flag is set, read
 * and cleared in the same store. Most failures are logged rather than thrown, but
 * flagPermissionReview and clearPermissionReview let a store error reach their caller.
 */
#include "Installers/IdentityMigration.h"

#include <cerrno>
#include <exception>
#include <nlohmann/json.hpp>

#include "Foundation/Locations.h"
#include "Foundation/Log.h"
#include "Foundation/Path.h"
#include "Foundation/SystemError.h"

namespace corvane::IdentityMigration {

namespace {

// The mode of the folders a migration makes: private to the user.
constexpr mode_t kFolderMode = 0700;

// Both the subject and the error text are marked private in the log.
void logFailure(std::string_view format, const std::string& subject, const std::exception& error) {
    Log::migration().error(format, {Log::privateValue(subject), Log::privateValue(error.what())});
}

// Merges one tree into its new place; an existing file is never overwritten. Gives the number
// of files copied; the first failure is thrown at once.
int copyTree(const std::string& from, const std::string& to, FileInterface& files) {
    using Kind = FileInterface::EntryKind;
    const std::optional<Kind> kind = files.entryKind(from);
    // A source missing at copy time is reported as ENOENT from lstat, which perform's catch then
    // logs.
    if (!kind) throwSystemError(ENOENT, "lstat", from);
    switch (*kind) {
        case Kind::folder: {
            // The folder is made even when no file in it turns out to be new. The count adds up
            // new files across all subtrees.
            files.createDirectories(to, kFolderMode);
            int count = 0;
            for (const std::string& name : files.listFolder(from))
                count += copyTree(Path::join(from, name), Path::join(to, name), files);
            return count;
        }
        case Kind::regularFile:
            // A copy cut short by the process ending must not stand at `to`: later runs skip
            // what is there, so it would stay truncated for good.
            return files.copyFileIfAbsent(from, to) ? 1 : 0;
        case Kind::symbolicLink:
        // Links and other kinds are skipped and count zero, so the copy never follows a link out
        // of the tree.
        case Kind::other: return 0;
    }
    return 0;
}

}  // namespace

std::vector<Move> standardCandidates(const std::string& home, const std::string& applicationSupport) {
    // Three moves from the former names to the current ones: the home dot folder, the application
    // support folder and the home workspace folder.
    return {
        {Path::join(home, Legacy::dotDirectory), Path::join(home, Locations::kDotFolder)},
        {Path::join(applicationSupport, Legacy::supportDirectory),
         Path::join(applicationSupport, Locations::kProductFolder)},
        {Path::join(home, Legacy::workspaceDirectory), Path::join(home, "Corvane")},
    };
}

Plan plan(const std::vector<Move>& candidates, bool hasLegacyHooks,
          const std::function<bool(const std::string&)>& exists) {
    Plan result;
    for (const Move& move : candidates)
        if (exists(move.from)) result.copies.push_back(move);
    result.reinstallsHooks = hasLegacyHooks;
    return result;
}

std::vector<Move> perform(const Plan& plan, FileInterface& files) {
    std::vector<Move> copied;
    for (const Move& move : plan.copies) {
        try {
            const std::string holder = Path::parent(move.to);
            // The holder is made first so copyTree can create `to`. A bare name has an empty
            // parent and needs no folder.
            if (!holder.empty()) files.createDirectories(holder, kFolderMode);
            // A move is reported only when at least one file was new. A tree already fully in
            // place is left out, and a failure partway keeps the files copied so far.
            if (copyTree(move.from, move.to, files) > 0) copied.push_back(move);
        } catch (const std::exception& error) {
            // One move's failure is logged, and the next move still runs.
            logFailure("could not migrate %{private}s — %{private}s", move.from, error);
        }
    }
    return copied;
}

int migrateDefaults(std::string_view fromDomain, UserDefaultsStore& into, std::string_view sentinel) {
    try {
        // With the sentinel set, nothing is migrated again. If the sentinel cannot be read, the
        // whole migration is skipped and 0 is returned.
        if (into.value(sentinel)) return 0;
    } catch (const std::exception& error) {
        logFailure("could not read the defaults key %{private}s — %{private}s", std::string(sentinel), error);
        return 0;
    }
    nlohmann::json former = nlohmann::json::object();
    try {
        // A missing or unreadable domain leaves former as an empty object, so no key is copied but
        // the sentinel is still set.
        if (auto store = into.openDomain(fromDomain)) former = store->persistentDomain();
    } catch (const std::exception& error) {
        logFailure("could not read the defaults domain %{private}s — %{private}s", std::string(fromDomain), error);
    }

    int count = 0;
    if (former.is_object()) {
        for (const auto& [key, value] : former.items()) {
            try {
                // Keys already set in the new store keep their value. For example, with former
                // {a:1, b:2} and b already set, count ends at 1.
                if (into.value(key)) continue;
                into.set(key, value);
                ++count;
            } catch (const std::exception& error) {
                logFailure("could not migrate the defaults key %{private}s — %{private}s", key, error);
            }
        }
    }
    try {
        // The sentinel is set even when some keys failed, so a later run does not retry those
        // keys.
        into.set(sentinel, true);
    } catch (const std::exception& error) {
        logFailure("could not migrate the defaults key %{private}s — %{private}s", std::string(sentinel), error);
    }
    return count;
}

// A failing set is not caught here; it reaches the caller.
void flagPermissionReview(UserDefaultsStore& defaults) { defaults.set(kPermissionReviewKey, true); }

bool needsPermissionReview(const UserDefaultsStore& defaults) {
    try {
        const auto value = defaults.value(kPermissionReviewKey);
        if (!value) return false;
        // A stored bool is taken as it is, and any non-zero number means yes. Strings, other types
        // and read errors mean no.
        if (value->is_boolean()) return value->get<bool>();
        if (value->is_number()) return value->get<double>() != 0;
        return false;
    } catch (const std::exception&) {
        return false;
    }
}

// Removing the key makes needsPermissionReview give false again.
void clearPermissionReview(UserDefaultsStore& defaults) { defaults.remove(kPermissionReviewKey); }

}  // namespace corvane::IdentityMigration
