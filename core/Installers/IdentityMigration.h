// Carries a user's data over from the system's former identity: folders are merged into their
// new places without ever overwriting a file, the former preferences domain is copied once, and
// a flag remembers that permissions need review. Nothing of the former identity is deleted.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "Foundation/FileInterface.h"
#include "Installers/HookCommand.h"
#include "Installers/UserDefaultsStore.h"

namespace corvane::IdentityMigration {

// The former identity's names.
namespace Legacy {
inline constexpr std::string_view bundleIdentifier = "com.quenfold.app";
inline constexpr std::string_view supportDirectory = "Quenfold";
inline constexpr std::string_view dotDirectory = ".quenfold";
inline constexpr std::string_view workspaceDirectory = "quenfold";
inline constexpr std::string_view hookBinary = HookCommand::kLegacyToolName;
}  // namespace Legacy

inline constexpr std::string_view kPermissionReviewKey = "identity.permissionsNeedReview";

struct Move {
    std::string from;  // a folder (or file) of the former identity
    std::string to;    // where its contents belong now

    bool operator==(const Move&) const = default;
};

struct Plan {
    std::vector<Move> copies{};
    bool reinstallsHooks = false;  // the agents' hooks still name the former hook tool

    bool isEmpty() const { return copies.empty() && !reinstallsHooks; }
    bool operator==(const Plan&) const = default;
};

// ".quenfold" → ".corvane" and "quenfold" → "Corvane" in the home folder, "Quenfold" →
// "Corvane" in the Application Support folder.
std::vector<Move> standardCandidates(const std::string& home, const std::string& applicationSupport);

// The candidates whose former place exists, in order.
Plan plan(const std::vector<Move>& candidates, bool hasLegacyHooks,
          const std::function<bool(const std::string&)>& exists);

// Performs every copy of the plan through `files`: folders are made private (0700), links and
// other special entries are left behind, and a file is copied only where nothing (not even a
// link) is yet, finished under another name first so a copy cut short never stands in its
// place. Gives the moves that copied at least one file. A move that fails is logged and left
// out, and the next one follows. Never throws.
std::vector<Move> perform(const Plan& plan, FileInterface& files = FileInterface::real());

// Copies the former domain's keys the current store lacks, once: after the first run (marked
// by the sentinel key) it does nothing. Gives the number of keys copied. Never throws.
int migrateDefaults(std::string_view fromDomain, UserDefaultsStore& into, std::string_view sentinel);

void flagPermissionReview(UserDefaultsStore& defaults);
bool needsPermissionReview(const UserDefaultsStore& defaults);
void clearPermissionReview(UserDefaultsStore& defaults);

}  // namespace corvane::IdentityMigration
