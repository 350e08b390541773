/*
 * Tests IdentityMigration, which copies a user's files from former folders into current ones and
 * carries settings from a former defaults domain into the current one. standardCandidates builds
 * the list of former-to-current moves from a home folder and a data folder. plan keeps the moves
 * whose former place exists, judged by a supplied predicate, and records whether hooks need
 * reinstalling. perform then copies each planned move through a FileInterface and returns only the
 * moves that copied a file, logging any move that fails. The tests run perform against both real
 * temporary folders and a MemoryFileInterface with injected failures. The later tests cover
 * migrateDefaults, the permission review flag and JsonFileUserDefaults.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "Foundation/FileSystem.h"
#include "Foundation/Log.h"
#include "Foundation/SystemError.h"
#include "Installers/ConfigFiles.h"
#include "Installers/IdentityMigration.h"
#include "Support/CapturingSink.h"
#include "Support/MemoryFileInterface.h"
#include "Support/TemporaryFolder.h"

namespace corvane {
namespace {

using nlohmann::json;
using testsupport::modeOf;
namespace Migration = IdentityMigration;

using testsupport::MemoryFileInterface;
using Operation = MemoryFileInterface::Operation;

// Puts the data folder at ".local/share" inside the temporary home and checks existence on the
// real file system.
Migration::Plan planFor(const TemporaryFolder& home, bool hasLegacyHooks = false) {
    const auto candidates = Migration::standardCandidates(home.path(), home.file(".local/share"));
    return Migration::plan(candidates, hasLegacyHooks,
                           [](const std::string& path) { return FileSystem::fileExists(path); });
}

TEST(IdentityMigrationTest, TheStandardCandidates) {
    const std::vector<Migration::Move> expected = {
        {"/home/dana/.quenfold", "/home/dana/.corvane"},
        {"/home/dana/.local/share/Quenfold", "/home/dana/.local/share/Corvane"},
        {"/home/dana/quenfold", "/home/dana/Corvane"},
    };
    EXPECT_EQ(Migration::standardCandidates("/home/dana", "/home/dana/.local/share"), expected);
}

TEST(IdentityMigrationTest, APlanHoldsTheCandidatesWhoseFormerPlaceExists) {
    TemporaryFolder home;
    // With no former folders the plan is empty, but legacy hooks alone make it non-empty and set
    // reinstallsHooks.
    EXPECT_TRUE(planFor(home).isEmpty());
    EXPECT_FALSE(planFor(home, true).isEmpty());
    EXPECT_TRUE(planFor(home, true).reinstallsHooks);

    home.write("quenfold/notes.md", "n");
    home.write(".quenfold/policy.yaml", "p");
    const std::vector<Migration::Move> expected = {
        {home.file(".quenfold"), home.file(".corvane")},
        {home.file("quenfold"), home.file("Corvane")},
    };
    // Only the two created folders appear, in standardCandidates' order rather than the order they
    // were written; the ".local/share" move is dropped because nothing exists there.
    EXPECT_EQ(planFor(home).copies, expected);
}

TEST(IdentityMigrationTest, FoldersAreMergedWithoutOverwritingAFile) {
    TemporaryFolder home;
    home.write(".quenfold/policy.yaml", "former policy");
    home.write(".quenfold/.hidden", "hidden");
    home.write(".quenfold/bin/quenfold-hook", "former tool");
    home.write(".corvane/policy.yaml", "current policy");
    FileInterface& files = FileInterface::real();

    const auto copied = Migration::perform(planFor(home), files);

    EXPECT_EQ(copied, (std::vector<Migration::Move>{{home.file(".quenfold"), home.file(".corvane")}}));
    // The existing current policy wins over the former one; files that are missing, including
    // hidden and nested ones, are filled in.
    EXPECT_EQ(home.read(".corvane/policy.yaml"), "current policy");
    EXPECT_EQ(home.read(".corvane/.hidden"), "hidden");
    EXPECT_EQ(home.read(".corvane/bin/quenfold-hook"), "former tool");
    // Folders created while merging get mode 0700.
    EXPECT_EQ(modeOf(home.file(".corvane/bin")), 0700);
    EXPECT_EQ(home.read(".quenfold/policy.yaml"), "former policy") << "the former folder stays";

    // Every file now already exists at the destination, so the move copies nothing and is left out
    // of the result.
    EXPECT_TRUE(Migration::perform(planFor(home), files).empty()) << "a second run copies nothing";
}

TEST(IdentityMigrationTest, EmptyFoldersAreCreatedPrivatelyButCopyNothing) {
    TemporaryFolder home;
    // The source folders are created 0755 and hold no files.
    FileSystem::createDirectories(home.file(".local/share/Quenfold/images/thumbs"), 0755);
    FileInterface& files = FileInterface::real();

    // Nothing is reported as copied, yet the destination folder tree is still created, each level
    // at 0700.
    EXPECT_TRUE(Migration::perform(planFor(home), files).empty());
    EXPECT_EQ(modeOf(home.file(".local/share/Corvane")), 0700);
    EXPECT_EQ(modeOf(home.file(".local/share/Corvane/images/thumbs")), 0700);
}

TEST(IdentityMigrationTest, LinksAreNotFollowed) {
    TemporaryFolder home;
    home.write("secret.txt", "s");
    // The only entry in the former folder is a symbolic link to a file outside it; the link is
    // neither followed nor recreated.
    FileSystem::createDirectories(home.file("quenfold"));
    ::symlink(home.file("secret.txt").c_str(), home.file("quenfold/link").c_str());
    FileInterface& files = FileInterface::real();

    EXPECT_TRUE(Migration::perform(planFor(home), files).empty());
    EXPECT_FALSE(home.exists("Corvane/link"));
}

// The plan for the home folder "/home/dana" of files kept in memory.
Migration::Plan planIn(const MemoryFileInterface& files) {
    // Fixed paths stand in for a home folder, since the memory file interface has none of its own.
    const auto candidates = Migration::standardCandidates("/home/dana", "/home/dana/.local/share");
    return Migration::plan(candidates, false, [&](const std::string& path) { return files.fileExists(path); });
}

TEST(IdentityMigrationTest, AMoveThatFailsIsLoggedAndTheOthersStillRun) {
    MemoryFileInterface files;
    files.addFile("/home/dana/.quenfold/policy.yaml", "p");
    files.addFile("/home/dana/quenfold/notes.md", "n");
    // Listing the first former folder fails, so only the "quenfold" move can succeed.
    files.failAt(Operation::list, "/home/dana/.quenfold", EACCES);
    // With private values hidden, the logged message shows placeholders and revealedMessage keeps
    // the full text.
    Log::CapturingSink sink(/*revealPrivate=*/false);
    Log::ScopedSink scope(sink);

    const auto copied = Migration::perform(planIn(files), files);

    EXPECT_EQ(copied, (std::vector<Migration::Move>{{"/home/dana/quenfold", "/home/dana/Corvane"}}));
    const auto entries = sink.entries();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].category, Log::migration().category());
    EXPECT_EQ(entries[0].message, "could not migrate <private> — <private>");
    EXPECT_EQ(entries[0].revealedMessage,
              "could not migrate /home/dana/.quenfold — opendir /home/dana/.quenfold: Permission denied");
    EXPECT_EQ(files.readFile("/home/dana/Corvane/notes.md"), "n");
}

TEST(IdentityMigrationTest, ACopyCutShortLeavesNothingInItsPlaceAndTheNextRunMakesIt) {
    MemoryFileInterface files;
    files.addFile("/home/dana/.quenfold/policy.yaml", "former policy", 0600);
    // Writes inside the destination are cut short with ENOSPC, so the first copy fails partway.
    files.cutWritesShortInside("/home/dana/.corvane", 3, ENOSPC);
    Log::CapturingSink sink(/*revealPrivate=*/true);
    Log::ScopedSink scope(sink);

    EXPECT_TRUE(Migration::perform(planIn(files), files).empty());
    EXPECT_EQ(sink.entries().size(), 1u);
    // The failed copy leaves no partial or temporary file behind, so the next run can copy the
    // file without skipping it as already present.
    EXPECT_EQ(files.listFolder("/home/dana/.corvane"), std::vector<std::string>{});

    files.clearFailures();
    EXPECT_EQ(Migration::perform(planIn(files), files).size(), 1u);
    EXPECT_EQ(files.readFile("/home/dana/.corvane/policy.yaml"), "former policy");
    // The retry keeps the source file's mode 0600, and the destination folder is 0700.
    EXPECT_EQ(files.fileMode("/home/dana/.corvane/policy.yaml"), mode_t{0600});
    EXPECT_EQ(files.fileMode("/home/dana/.corvane"), mode_t{0700});
}

TEST(IdentityMigrationTest, DefaultsAreCopiedOnceWithoutOverwriting) {
    InMemoryUserDefaults current("com.corvane.app");
    auto former = current.openDomain(Migration::Legacy::bundleIdentifier);
    former->set("island.style", "compact");
    former->set("voice.enabled", true);
    current.set("island.style", "expanded");

    // Returns 1: of the two former keys, "island.style" already has a value in the current domain
    // and is skipped, and only "voice.enabled" is copied. The sentinel key is then set to true.
    EXPECT_EQ(Migration::migrateDefaults(Migration::Legacy::bundleIdentifier, current, "identity.migrated"), 1);
    EXPECT_EQ(current.value("island.style"), json("expanded"));
    EXPECT_EQ(current.value("voice.enabled"), json(true));
    EXPECT_EQ(current.value("identity.migrated"), json(true));

    former->set("later.key", 3);
    // The sentinel is already set, so a later run copies nothing, even a key added to the former
    // domain since.
    EXPECT_EQ(Migration::migrateDefaults(Migration::Legacy::bundleIdentifier, current, "identity.migrated"), 0);
    EXPECT_EQ(current.value("later.key"), std::nullopt);
}

TEST(IdentityMigrationTest, AnEmptyFormerDomainStillSetsTheSentinel) {
    TemporaryFolder folder;
    JsonFileUserDefaults current(folder.path(), "com.corvane.app");

    // A missing former domain copies nothing but still sets the sentinel, and so does a domain
    // name that leaves the folder.
    EXPECT_EQ(Migration::migrateDefaults("com.quenfold.app", current, "identity.migrated"), 0);
    EXPECT_EQ(current.value("identity.migrated"), json(true));
    EXPECT_EQ(Migration::migrateDefaults("../escape", current, "other.sentinel"), 0);
    EXPECT_EQ(current.value("other.sentinel"), json(true));
}

TEST(IdentityMigrationTest, DefaultsMigrateBetweenDomainFiles) {
    TemporaryFolder folder;
    // The former domain's file is its name plus ".json" in the same folder.
    folder.write("com.quenfold.app.json", R"({"clipboard.limit": 200, "sites": {"docs": "https://docs.rs"}})");
    JsonFileUserDefaults current(folder.path(), "com.corvane.app");

    // Counts the two top-level keys; the nested "sites" object is copied as one value.
    EXPECT_EQ(Migration::migrateDefaults("com.quenfold.app", current, "identity.migrated"), 2);

    // A fresh instance reads the file back, showing the values were saved with mode 0600.
    JsonFileUserDefaults reopened(folder.path(), "com.corvane.app");
    EXPECT_EQ(reopened.value("sites"), json({{"docs", "https://docs.rs"}}));
    EXPECT_EQ(reopened.value("clipboard.limit"), json(200));
    EXPECT_EQ(modeOf(reopened.filePath()), 0600);
}

TEST(IdentityMigrationTest, ThePermissionReviewFlag) {
    TemporaryFolder folder;
    InMemoryUserDefaults memory("com.corvane.app");
    JsonFileUserDefaults file(folder.file("defaults"), "com.corvane.app");
    // Runs the same flag checks against both store kinds.
    for (UserDefaultsStore* defaults : std::vector<UserDefaultsStore*>{&memory, &file}) {
        EXPECT_FALSE(Migration::needsPermissionReview(*defaults));
        Migration::flagPermissionReview(*defaults);
        EXPECT_TRUE(Migration::needsPermissionReview(*defaults));
        EXPECT_EQ(defaults->value("identity.permissionsNeedReview"), json(true));
        Migration::clearPermissionReview(*defaults);
        EXPECT_FALSE(Migration::needsPermissionReview(*defaults));
        EXPECT_EQ(defaults->value("identity.permissionsNeedReview"), std::nullopt);
    }
    // The store's folder did not exist beforehand and is created 0700.
    EXPECT_EQ(modeOf(folder.file("defaults")), 0700);
}

TEST(JsonFileUserDefaultsTest, AFileThatCannotBeParsedReadsEmptyAndIsNeverOverwritten) {
    TemporaryFolder folder;
    const std::string path = folder.write("com.corvane.app.json", "{ broken");
    JsonFileUserDefaults defaults(folder.path(), "com.corvane.app");

    // Unparseable contents read as an empty object, and set and remove throw instead of replacing
    // the file.
    EXPECT_EQ(defaults.persistentDomain(), json::object());
    EXPECT_EQ(defaults.value("x"), std::nullopt);
    EXPECT_THROW(defaults.set("x", 1), std::exception);
    EXPECT_THROW(defaults.remove("x"), std::exception);
    EXPECT_EQ(folder.read(path), "{ broken");
}

TEST(JsonFileUserDefaultsTest, AChangeThatCannotBeSavedThrowsAndLeavesTheFileAsItWas) {
    MemoryFileInterface files;
    files.addFile("/d/com.corvane.app.json", R"({"kept":true})", 0600);
    JsonFileUserDefaults defaults("/d", "com.corvane.app", files);
    const auto former = defaults.openDomain("com.quenfold.app");
    // The rename that finishes an atomic save fails, so every change must fail without touching
    // the file.
    files.failAt(Operation::rename, "/d/com.corvane.app.json", EIO);
    files.failAt(Operation::read, "/d/com.quenfold.app.json", EACCES);

    EXPECT_THROW(defaults.set("x", 1), SystemError);
    EXPECT_THROW(defaults.remove("kept"), SystemError);
    EXPECT_EQ(files.readFile("/d/com.corvane.app.json"), R"({"kept":true})");
    // The failed save leaves no temporary file beside the domain file.
    EXPECT_EQ(files.listFolder("/d"), std::vector<std::string>{"com.corvane.app.json"});
    // The other domain is read through the same files: unreadable, it reads as empty.
    EXPECT_EQ(former->persistentDomain(), json::object());
}

TEST(JsonFileUserDefaultsTest, DomainNamesThatLeaveTheFolderCannotBeOpened) {
    JsonFileUserDefaults defaults("/tmp/defaults", "com.corvane.app");
    // Each name here is empty, is "." or "..", or contains a slash, and each one is refused with
    // nullptr.
    for (std::string_view name : {"", ".", "..", "../x", "a/b"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(defaults.openDomain(name), nullptr);
    }
    EXPECT_NE(defaults.openDomain("com.quenfold.app"), nullptr);
}

}  // namespace
}  // namespace corvane
