/*
 * Tests ClipboardStore, which saves a ClipboardHistory as JSON at a file path with a sibling
 * images folder and loads it back with a status of loaded, missing, unreadable or damaged. Some
 * cases use real temporary folders; others use a MemoryFileInterface that injects per-path
 * failures. A damaged file is moved aside to a time-stamped private copy. A file that could not be
 * read or copied aside makes every save throw KeptFileError until a later load or save copies it
 * aside. Image names read from the file must be bare names inside the images folder.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "Clipboard/ClipboardStore.h"
#include "Foundation/Environment.h"
#include "Foundation/FileSystem.h"
#include "Foundation/Log.h"
#include "Foundation/SystemError.h"
#include "Support/CapturingSink.h"
#include "Support/ClipboardItems.h"
#include "Support/FileSizeCapScope.h"
#include "Support/MemoryFileInterface.h"
#include "Support/SystemErrorCode.h"
#include "Support/TemporaryFolder.h"

namespace corvane {
namespace {

using testsupport::fileItem;
using testsupport::imageItem;
using testsupport::itemID;
using testsupport::MemoryFileInterface;
using testsupport::textItem;

using Status = ClipboardStore::LoadStatus;
using Operation = MemoryFileInterface::Operation;

// 2024-05-31 16:09:10.250 UTC.
const Date kNow = Date::fromMilliseconds(1717171750250);
// kNow in UTC at whole-second precision (the milliseconds are dropped), as it appears in
// damaged-copy names.
const std::string kStamp = "20240531T160910Z";

// Three items passed oldest first; the golden bytes list them newest copiedAt first.
ClipboardHistory sampleHistory() {
    // A fractional millisecond time survives the round trip, as the golden copiedAt shows.
    ClipboardItem text{*Uuid::parse("0a1b2c3d-4e5f-4a6b-8c7d-9e0f1a2b3c4d"),
                       ClipboardItem::Payload::Text{"caf\u00E9 https://x.io/a"},
                       "f/1",
                       Date::fromMilliseconds(1717171750000.25),
                       true,
                       2,
                       "com.apple.Safari",
                       "Safari"};
    ClipboardItem image = imageItem(2, "IMG.png", 0, false, 1280, 720);
    image.copiedAt = Date::fromMilliseconds(1717171740000);
    image.fingerprint = "image";
    ClipboardItem file = fileItem(3, "/Users/ada/Report.PDF", "Finder");
    file.copiedAt = Date::fromMilliseconds(1000.5);
    file.fingerprint = "file";
    return ClipboardHistory({file, image, text});
}

// Exact saved bytes: keys sorted, slashes escaped as \/, non-ASCII written as raw UTF-8, text
// payload under "_0", UUIDs upper case, source fields left out when absent.
const std::string kGolden =
    R"({"items":[{"copiedAt":1717171750000.25,"copyCount":2,"fingerprint":"f\/1",)"
    R"("id":"0A1B2C3D-4E5F-4A6B-8C7D-9E0F1A2B3C4D","payload":{"text":{"_0":"caf)"
    "\xC3\xA9"
    R"( https:\/\/x.io\/a"}},"pinned":true,"sourceAppName":"Safari","sourceBundleID":"com.apple.Safari"},)"
    R"({"copiedAt":1717171740000,"copyCount":1,"fingerprint":"image","id":"00000000-0000-4000-8000-000000000002",)"
    R"("payload":{"image":{"file":"IMG.png","height":720,"width":1280}},"pinned":false},)"
    R"({"copiedAt":1000.5,"copyCount":1,"fingerprint":"file","id":"00000000-0000-4000-8000-000000000003",)"
    R"("payload":{"file":{"path":"\/Users\/ada\/Report.PDF"}},"pinned":false,"sourceAppName":"Finder"}]})";

// Root ignores permission bits, so permission-based expectations are skipped for it.
bool isRoot() { return ::geteuid() == 0; }

// Precedence: CORVANE_STATE_HOME wins even when empty (giving paths relative to the working
// folder), then XDG_DATA_HOME/Corvane, then HOME/.local/share/Corvane, and with no HOME a relative
// fallback; the images folder always sits next to the file.
TEST(ClipboardStoreTest, DefaultFileIsInTheStateFolder) {
    struct Case {
        std::string name;
        MapEnvironment environment;
        std::string file, images;
    };
    Case cases[] = {
        {"state home", MapEnvironment{{"HOME", "/home/ada"}, {"CORVANE_STATE_HOME", "/var/state"}},
         "/var/state/clipboard.json", "/var/state/clipboard-images"},
        {"empty state home", MapEnvironment{{"HOME", "/home/ada"}, {"CORVANE_STATE_HOME", ""}}, "clipboard.json",
         "clipboard-images"},
        {"application support", MapEnvironment{{"HOME", "/home/ada"}}, "/home/ada/.local/share/Corvane/clipboard.json",
         "/home/ada/.local/share/Corvane/clipboard-images"},
        {"data home", MapEnvironment{{"HOME", "/home/ada"}, {"XDG_DATA_HOME", "/data"}}, "/data/Corvane/clipboard.json",
         "/data/Corvane/clipboard-images"},
        {"no home at all", MapEnvironment{}, "Library/Application Support/Corvane/clipboard.json",
         "Library/Application Support/Corvane/clipboard-images"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ClipboardStore store(ClipboardStore::defaultFilePath(c.environment));
        EXPECT_EQ(store.filePath(), c.file);
        EXPECT_EQ(store.imagesFolder(), c.images);
        EXPECT_EQ(store.displayFileName(), "clipboard.json");
        EXPECT_EQ(store.displayImagesName(), "clipboard-images");
    }
}

// The home prefix becomes "~" only at a whole path component, so a longer sibling folder name is
// not abbreviated. A home with a trailing slash still matches, while "/" as home and a missing
// HOME leave the path unchanged.
TEST(ClipboardStoreTest, DisplayDirectoryAbbreviatesTheHomeFolderByWholeComponents) {
    struct Case {
        std::string file;
        std::optional<std::string> home;
        std::string shown;
    };
    const Case cases[] = {
        {"/home/al/.local/share/Corvane/clipboard.json", "/home/al", "~/.local/share/Corvane"},
        {"/home/al/clipboard.json", "/home/al", "~"},
        {"/home/alice/state/clipboard.json", "/home/al", "/home/alice/state"},
        {"/home/al/state/clipboard.json", "/home/al/", "~/state"},
        {"/var/state/clipboard.json", "/home/al", "/var/state"},
        {"/var/state/clipboard.json", "/", "/var/state"},
        {"/var/state/clipboard.json", std::nullopt, "/var/state"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file + " with home " + c.home.value_or("(none)"));
        MapEnvironment environment;
        if (c.home) environment.set("HOME", *c.home);
        EXPECT_EQ(ClipboardStore(c.file).displayDirectory(environment), c.shown);
    }
}

TEST(ClipboardStoreTest, SavesTheGoldenBytesPrivatelyAndLoadsThemBack) {
    TemporaryFolder folder;
    const ClipboardStore store(folder.file("state/corvane/clipboard.json"));
    FileSystem::createDirectories(folder.file("state"), 0755);

    // Save creates the missing "state/corvane" and the images folder with mode 0700 and writes the
    // file 0600; the listing shows that no temporary file is left behind.
    store.save(sampleHistory());
    EXPECT_EQ(folder.read(store.filePath()), kGolden);
    EXPECT_EQ(FileSystem::fileMode(store.filePath()), mode_t{0600});
    EXPECT_EQ(FileSystem::fileMode(folder.file("state")), mode_t{0755});  // an existing folder keeps its mode
    EXPECT_EQ(FileSystem::fileMode(folder.file("state/corvane")), mode_t{0700});
    EXPECT_EQ(FileSystem::fileMode(store.imagesFolder()), mode_t{0700});
    EXPECT_EQ(FileSystem::listFolder(folder.file("state/corvane")),
              (std::vector<std::string>{"clipboard-images", "clipboard.json"}));

    // The image file must exist, or load drops the image item.
    folder.write("state/corvane/clipboard-images/IMG.png", "png");
    const ClipboardStore::LoadResult loaded = store.load(kNow);
    EXPECT_EQ(loaded.status, Status::loaded);
    // A normal load allows pruning of orphaned images.
    EXPECT_TRUE(loaded.allowsPruning());
    EXPECT_EQ(loaded.history, sampleHistory());
}

TEST(ClipboardStoreTest, SaveReplacesAnOlderFileWithAPrivateOne) {
    TemporaryFolder folder;
    const ClipboardStore store(folder.write("clipboard.json", "old"));
    ::chmod(store.filePath().c_str(), 0644);
    // An empty history encodes as an empty items array, and a 0644 file is replaced by a 0600 one.
    store.save(ClipboardHistory{});
    EXPECT_EQ(folder.read("clipboard.json"), R"({"items":[]})");
    EXPECT_EQ(FileSystem::fileMode(store.filePath()), mode_t{0600});
}

TEST(ClipboardStoreTest, SaveFailsWithoutTouchingTheOldFile) {
    TemporaryFolder folder;
    const std::string old = R"({"items":[]})";
    const ClipboardStore store(folder.write("clipboard.json", old));
    // A regular file where the images folder should be makes save throw SystemError before the old
    // file is replaced.
    folder.write("clipboard-images", "a file where the image folder goes");
    EXPECT_THROW(store.save(sampleHistory()), SystemError);
    EXPECT_EQ(folder.read("clipboard.json"), old);

    ClipboardHistory undated = sampleHistory();
    // NaN is not encodable as JSON, so save throws EncodeError and creates no file.
    undated.items[0].copiedAt = Date{std::nan("")};
    const ClipboardStore other(folder.file("other/clipboard.json"));
    EXPECT_THROW(other.save(undated), EncodeError);
    EXPECT_FALSE(folder.exists("other/clipboard.json"));
}

TEST(ClipboardStoreTest, LoadDropsImagesWhoseFilesAreGoneAndSorts) {
    TemporaryFolder folder;
    const ClipboardStore store(folder.file("clipboard.json"));
    folder.write("clipboard-images/KEPT.png", "png");
    ClipboardHistory stored;
    stored.items = {textItem(1, "old", 1), imageItem(2, "GONE.png", 3, true), imageItem(3, "KEPT.png", 2),
                    fileItem(4, "/no/such/file"), textItem(5, "new", 4)};
    // Stored order is deliberately unsorted, and items 2 and 4 point at files that do not exist.
    folder.write("clipboard.json", Json::encode(stored, JsonOutput{}));

    const ClipboardStore::LoadResult loaded = store.load(kNow);
    EXPECT_EQ(loaded.status, Status::loaded);
    std::vector<Uuid> order;
    for (const ClipboardItem& item : loaded.history.items) order.push_back(item.id);
    // The missing image (item 2, although pinned) is dropped, while the file item with a missing
    // path stays. The rest sort by the helper's third argument descending: 4, 2, 1, then the file
    // item, which has none given.
    EXPECT_EQ(order, (std::vector<Uuid>{itemID(5), itemID(3), itemID(1), itemID(4)}));

    // Resaving the loaded history writes bytes that decode back to the same history.
    store.save(loaded.history);
    EXPECT_EQ(Json::decode<ClipboardHistory>(folder.read("clipboard.json")), loaded.history);
}

TEST(ClipboardStoreTest, MissingAndUnreadableFilesLoadEmptyAndQuietly) {
    TemporaryFolder folder;
    Log::CapturingSink sink;
    Log::ScopedSink guard(sink);

    // A missing file loads empty with status missing and still allows pruning.
    const ClipboardStore::LoadResult missing = ClipboardStore(folder.file("none/clipboard.json")).load(kNow);
    EXPECT_EQ(missing.status, Status::missing);
    EXPECT_TRUE(missing.history.items.empty());
    EXPECT_TRUE(missing.allowsPruning());

    // A folder at the file path reads as unreadable. That blocks pruning, and the folder is left
    // in place; neither case logs.
    FileSystem::createDirectories(folder.file("folder.json"));
    const ClipboardStore::LoadResult unreadable = ClipboardStore(folder.file("folder.json")).load(kNow);
    EXPECT_EQ(unreadable.status, Status::unreadable);
    EXPECT_TRUE(unreadable.history.items.empty());
    EXPECT_FALSE(unreadable.allowsPruning());
    EXPECT_TRUE(FileSystem::isDirectory(folder.file("folder.json")));

    EXPECT_TRUE(sink.entries().empty());
}

TEST(ClipboardStoreTest, ADamagedFileIsMovedAsidePrivatelyLoggedAndReported) {
    const std::string valid = kGolden;
    const std::string item = R"({"copiedAt":1,"copyCount":1,"fingerprint":"f","pinned":true,)";
    struct Case {
        std::string name, contents;
    };
    // Each case must be classed damaged: empty, cut short, not JSON, trailing NUL bytes, wrong
    // top-level or items type, an unknown payload case, a short UUID, a width of 1e400 beyond
    // double range, a count one past the largest 64-bit unsigned value, and invalid UTF-8.
    const Case cases[] = {
        {"empty", ""},
        {"truncated", valid.substr(0, valid.size() / 2)},
        {"not JSON", "clipboard"},
        {"NUL bytes", std::string("{\"items\":[]}\0\0", 14)},
        {"bare array", "[]"},
        {"items of the wrong type", R"({"items":{}})"},
        {"unknown payload case",
         R"({"items":[)" + item + R"("id":"0A1B2C3D-4E5F-4A6B-8C7D-9E0F1A2B3C4D","payload":{"video":{}}}]})"},
        {"bad UUID", R"({"items":[)" + item + R"("id":"0A1B2C3D","payload":{"text":{"_0":"pinned secret"}}}]})"},
        {"huge number",
         R"({"items":[)" + item +
             R"("id":"0A1B2C3D-4E5F-4A6B-8C7D-9E0F1A2B3C4D","payload":{"image":{"file":"a","width":1e400,"height":1}}}]})"},
        {"huge count",
         R"({"items":[{"copiedAt":1,"copyCount":18446744073709551616,"fingerprint":"f","pinned":true,"id":"0A1B2C3D-4E5F-4A6B-8C7D-9E0F1A2B3C4D","payload":{"text":{"_0":"a"}}}]})"},
        {"invalid UTF-8",
         "{\"items\":[" + item +
             "\"id\":\"0A1B2C3D-4E5F-4A6B-8C7D-9E0F1A2B3C4D\",\"payload\":{\"text\":{\"_0\":\"\xFF\"}}}]}"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TemporaryFolder folder;
        folder.write("clipboard-images/IMG.png", "png");
        const ClipboardStore store(folder.write("clipboard.json", c.contents));
        ::chmod(store.filePath().c_str(), 0644);
        // Private values are revealed so the messages carry real paths; compare the placeholders
        // when they are not.
        Log::CapturingSink sink(/*revealPrivate=*/true);
        Log::ScopedSink guard(sink);

        const ClipboardStore::LoadResult loaded = store.load(kNow);
        EXPECT_EQ(loaded.status, Status::damaged);
        EXPECT_FALSE(loaded.allowsPruning());
        EXPECT_TRUE(loaded.history.items.empty());
        const std::string copy = store.filePath() + ".damaged-" + kStamp;
        EXPECT_EQ(loaded.damagedFileCopy, copy);
        EXPECT_EQ(folder.read(copy), c.contents);
        EXPECT_EQ(FileSystem::fileMode(copy), mode_t{0600});
        // The damaged file is moved, not copied, and images are untouched because pruning is
        // disallowed.
        EXPECT_FALSE(FileSystem::fileExists(store.filePath()));
        EXPECT_TRUE(folder.exists("clipboard-images/IMG.png"));

        const std::vector<Log::Entry> entries = sink.entries();
        ASSERT_EQ(entries.size(), 2u);
        EXPECT_EQ(entries[0].category, "widgets");
        EXPECT_EQ(entries[0].message, "moved corrupt clipboard cache to " + copy);
        // The second message starts with the fixed prefix and path, and the decode error text
        // follows.
        EXPECT_EQ(entries[1].message.rfind("ignoring corrupt clipboard cache at " + store.filePath() + ": ", 0), 0u)
            << entries[1].message;

        // The next save writes a new file and leaves the damaged one alone.
        store.save(ClipboardHistory{});
        EXPECT_EQ(folder.read(copy), c.contents);
    }
}

TEST(ClipboardStoreTest, DamagedCopiesNeverReplaceEachOther) {
    TemporaryFolder folder;
    const ClipboardStore store(folder.file("clipboard.json"));
    // Three damaged loads at the same second get the plain stamp, then "-2" and "-3" suffixes
    // rather than overwriting.
    for (const std::string contents : {"first", "second", "third"}) {
        folder.write("clipboard.json", contents);
        EXPECT_EQ(store.load(kNow).status, Status::damaged);
    }
    const std::string base = store.filePath() + ".damaged-" + kStamp;
    EXPECT_EQ(folder.read(base), "first");
    EXPECT_EQ(folder.read(base + "-2"), "second");
    EXPECT_EQ(folder.read(base + "-3"), "third");

    // Dates that are no time stamp at all still name a copy.
    folder.write("clipboard.json", "fourth");
    // A NaN date falls back to the epoch stamp.
    EXPECT_EQ(store.load(Date{std::nan("")}).damagedFileCopy, store.filePath() + ".damaged-19700101T000000Z");
}

// A store whose files live in memory, in the state folder of a home folder.
const std::string kStateFolder = "/home/ada/.local/share/Corvane";
// In-memory paths matching the default state folder layout.
const std::string kFile = kStateFolder + "/clipboard.json";
const std::string kImages = kStateFolder + "/clipboard-images";
const std::string kCopy = kFile + ".damaged-" + kStamp;

using testsupport::systemErrorCode;

// The kept file's errno when save refuses; 0 when it saves.
int refusalCode(const ClipboardStore& store, const ClipboardHistory& history) {
    try {
        store.save(history, kNow);
    } catch (const ClipboardStore::KeptFileError& error) {
        EXPECT_EQ(error.path, store.filePath());
        return error.code;
    }
    return 0;
}

TEST(ClipboardStoreTest, ADamagedFileThatCannotBeCopiedStaysInPlace) {
    MemoryFileInterface files;
    files.addFile(kFile, "damaged", 0600);
    // A read-only state folder means the damaged copy cannot be created.
    files.makeReadOnly(kStateFolder, EROFS);
    const ClipboardStore store(kFile, files);
    Log::CapturingSink sink;
    Log::ScopedSink guard(sink);

    const ClipboardStore::LoadResult loaded = store.load(kNow);

    EXPECT_EQ(loaded.status, Status::damaged);
    // No copy was made, so the damaged file stays, and every save is refused.
    EXPECT_EQ(loaded.damagedFileCopy, std::nullopt);
    EXPECT_FALSE(loaded.allowsPruning());
    EXPECT_TRUE(loaded.blocksSaves());
    EXPECT_EQ(files.readFile(kFile), "damaged");
    ASSERT_EQ(sink.entries().size(), 2u);
    // Without revealPrivate the sink shows paths and errors as placeholders.
    EXPECT_EQ(sink.entries()[0].message, "could not move corrupt clipboard cache at <private> aside: <private>");
    EXPECT_EQ(sink.entries()[1].message, "ignoring corrupt clipboard cache at <private>: <private>");
}

TEST(ClipboardStoreTest, ASaveNeverReplacesADamagedFileThatWasNotCopiedAside) {
    struct Case {
        const char* name;
        void (*arrange)(MemoryFileInterface&);
        int error;
    };
    const Case cases[] = {
        {"a read-only file system", [](MemoryFileInterface& f) { f.makeReadOnly(kStateFolder, EROFS); }, EROFS},
        {"no space for the copy", [](MemoryFileInterface& f) { f.failAt(Operation::create, kCopy, ENOSPC); }, ENOSPC},
        {"the disk fills during the copy", [](MemoryFileInterface& f) { f.cutWriteShort(kCopy, 3, ENOSPC); }, ENOSPC},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MemoryFileInterface files;
        // Damaged because its id is not a UUID and its other fields are absent.
        files.addFile(kFile, "{\"items\":[{\"id\":\"pinned secret\"}]}", 0600);
        const std::string damaged = *files.readFile(kFile);
        c.arrange(files);
        const ClipboardStore store(kFile, files);
        ASSERT_TRUE(store.load(kNow).blocksSaves());
        const auto before = files.entries();

        // The refusal carries the copy's errno for any history, even an empty one, and changes no
        // entry in the file system.
        EXPECT_EQ(refusalCode(store, sampleHistory()), c.error);
        EXPECT_EQ(refusalCode(store, ClipboardHistory{}), c.error);
        EXPECT_EQ(files.entries(), before);

        // Once the copy can be made, the next save makes it first.
        files.clearFailures();
        store.save(sampleHistory());
        EXPECT_EQ(files.readFile(kCopy), damaged);
        EXPECT_EQ(files.fileMode(kCopy), mode_t{0600});
        EXPECT_EQ(files.readFile(kFile), kGolden);
    }
}

TEST(ClipboardStoreTest, AStoreThatNeverLoadedFindsTheFileBeforeItsFirstSave) {
    struct Case {
        const char* name;
        std::optional<std::string> contents;  // the file in place, if any
        void (*arrange)(MemoryFileInterface&);
        int error;         // the refusal's errno; 0 when the save writes
        bool copiedAside;  // the file in place ends as the damaged file's copy
    };
    const auto nothing = [](MemoryFileInterface&) {};
    // A store that never loaded checks the file before its first save. A damaged file is copied
    // aside and then replaced. If the copy fails or the read fails, the save is refused. A valid
    // history, or no file, is simply overwritten with no copy.
    const Case cases[] = {
        {"a damaged file", "{\"items\":[{\"id\":\"pinned secret\"}]}", nothing, 0, true},
        {"a damaged file on a read-only file system", "damaged",
         [](MemoryFileInterface& f) { f.makeReadOnly(kStateFolder, EROFS); }, EROFS, false},
        {"a damaged file with no room for its copy", "damaged",
         [](MemoryFileInterface& f) { f.failAt(Operation::create, kCopy, ENOSPC); }, ENOSPC, false},
        {"a file that cannot be read", R"({"items":[]})",
         [](MemoryFileInterface& f) { f.failAt(Operation::read, kFile, EACCES); }, EACCES, false},
        {"a history", kGolden, nothing, 0, false},
        {"no file", std::nullopt, nothing, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MemoryFileInterface files;
        files.addFolder(kStateFolder, 0700);
        if (c.contents) files.addFile(kFile, *c.contents, 0600);
        c.arrange(files);
        const auto before = files.entries();
        const ClipboardStore store(kFile, files);

        try {
            // kNow is passed so any copy made here gets the kStamp name.
            store.save(ClipboardHistory{}, kNow);
            EXPECT_EQ(c.error, 0) << "saved over the file";
        } catch (const ClipboardStore::KeptFileError& error) {
            EXPECT_EQ(error.code, c.error);
            EXPECT_EQ(files.entries(), before);
            files.clearFailures();
            // Once it can be copied aside, the next save does so first.
            store.save(ClipboardHistory{}, kNow);
        }
        EXPECT_EQ(files.readFile(kFile), R"({"items":[]})");
        // A copy exists when the file was damaged, or when a refusal was later retried.
        const bool keepsACopy = c.copiedAside || c.error != 0;
        EXPECT_EQ(files.readFile(kCopy), keepsACopy ? c.contents : std::nullopt);
        if (keepsACopy) {
            EXPECT_EQ(files.fileMode(kCopy), mode_t{0600});
        }
    }
}

TEST(ClipboardStoreTest, StoresAreEqualWhenTheyKnowTheSameOfTheFile) {
    MemoryFileInterface files;
    files.addFile(kFile, "damaged", 0600);
    files.makeReadOnly(kStateFolder, EROFS);
    // Equal stores share the path, the file interface and what they know about the file.
    const ClipboardStore keeping(kFile, files);
    const ClipboardStore fresh(kFile, files);
    EXPECT_EQ(keeping, fresh);
    MemoryFileInterface otherFiles;
    // Another MemoryFileInterface, or another path, makes the stores unequal.
    EXPECT_NE(fresh, ClipboardStore(kFile, otherFiles));
    EXPECT_NE(fresh, ClipboardStore(kFile + ".other", files));

    // After its load, keeping blocks saves, so it now differs from fresh.
    ASSERT_TRUE(keeping.load(kNow).blocksSaves());
    EXPECT_NE(keeping, fresh);
    // A copied store keeps the blocking state and refuses too.
    const ClipboardStore copy = keeping;
    EXPECT_EQ(copy, keeping);
    EXPECT_EQ(refusalCode(copy, ClipboardHistory{}), EROFS);
    // Fresh learns of the damaged file on its first save, is refused, and then equals keeping
    // again.
    EXPECT_EQ(refusalCode(fresh, ClipboardHistory{}), EROFS);
    EXPECT_EQ(fresh, keeping);
    EXPECT_EQ(files.readFile(kFile), "damaged");
}

TEST(ClipboardStoreTest, ALaterLoadThatCopiesTheDamagedFileAsideLiftsTheRefusal) {
    MemoryFileInterface files;
    files.addFile(kFile, "damaged", 0600);
    // Only the copy's creation fails, so the later load can succeed once failures are cleared.
    files.failAt(Operation::create, kCopy, ENOSPC);
    const ClipboardStore store(kFile, files);
    ASSERT_TRUE(store.load(kNow).blocksSaves());
    EXPECT_EQ(refusalCode(store, ClipboardHistory{}), ENOSPC);

    files.clearFailures();
    // Loading again moves the file aside, which lifts the refusal; the original path no longer
    // exists.
    const ClipboardStore::LoadResult again = store.load(kNow);
    EXPECT_EQ(again.status, Status::damaged);
    EXPECT_EQ(again.damagedFileCopy, kCopy);
    EXPECT_FALSE(again.blocksSaves());
    EXPECT_FALSE(files.fileExists(kFile));

    store.save(ClipboardHistory{});
    EXPECT_EQ(files.readFile(kFile), R"({"items":[]})");
    EXPECT_EQ(files.readFile(kCopy), "damaged");
}

TEST(ClipboardStoreTest, AFileThatCannotBeReadIsNeverSavedOver) {
    MemoryFileInterface files;
    files.addFile(kFile, "a history owned by someone else", 0600);
    // A read failure (EACCES) marks the file unreadable; it is not logged, and saves are blocked
    // so a history that could not be read is never overwritten.
    files.failAt(Operation::read, kFile, EACCES);
    const ClipboardStore store(kFile, files);
    Log::CapturingSink sink;
    Log::ScopedSink guard(sink);

    const ClipboardStore::LoadResult loaded = store.load(kNow);
    EXPECT_EQ(loaded.status, Status::unreadable);
    EXPECT_TRUE(loaded.blocksSaves());
    EXPECT_TRUE(sink.entries().empty());
    try {
        store.save(ClipboardHistory{});
        ADD_FAILURE() << "saved over a file that could not be read";
    } catch (const ClipboardStore::KeptFileError& error) {
        EXPECT_EQ(error.code, EACCES);
        // The message names the path and the errno's text and says the file is kept.
        EXPECT_STREQ(error.what(), ("The clipboard history was not saved: " + kFile +
                                    " could not be read (Permission denied), so it is kept as it is.")
                                       .c_str());
    }

    files.clearFailures();
    // Once readable, the save first copies the file aside under the damaged-copy name, then
    // writes.
    store.save(ClipboardHistory{});
    EXPECT_EQ(files.readFile(kCopy), "a history owned by someone else");
    EXPECT_EQ(files.readFile(kFile), R"({"items":[]})");
}

TEST(ClipboardStoreTest, ASaveAfterADamagedFileCouldNotBeCopiedOnAFullDiskKeepsIt) {
    TemporaryFolder folder;
    const std::string damaged(8192, '{');
    const ClipboardStore store(folder.write("clipboard.json", damaged));
    {
        // Room for a small history, not for a copy of the damaged file.
        FileSizeCapScope cap(4096);
        const ClipboardStore::LoadResult loaded = store.load(kNow);
        EXPECT_EQ(loaded.status, Status::damaged);
        EXPECT_TRUE(loaded.blocksSaves());
        EXPECT_EQ(refusalCode(store, ClipboardHistory{}), EFBIG);
    }
    EXPECT_EQ(folder.read("clipboard.json"), damaged);
    // The failed copy leaves no partial file behind.
    EXPECT_EQ(FileSystem::listFolder(folder.path()), std::vector<std::string>{"clipboard.json"});

    // With the cap gone, the save first copies the damaged file aside, then writes.
    store.save(ClipboardHistory{});
    EXPECT_EQ(folder.read("clipboard.json.damaged-" + kStamp), damaged);
    EXPECT_EQ(folder.read("clipboard.json"), R"({"items":[]})");
}

TEST(ClipboardStoreTest, AFailedWriteLeavesTheOldFileAndNoTemporaryFile) {
    struct Case {
        const char* name;
        void (*arrange)(MemoryFileInterface&);
        int error;
    };
    // A short write, a failed temporary create, a failed rename and an images folder that cannot
    // be made each surface their errno.
    const Case cases[] = {
        {"the disk fills while it is written", [](MemoryFileInterface& f) { f.cutWriteShort(kFile, 10, ENOSPC); },
         ENOSPC},
        {"no space for the temporary file", [](MemoryFileInterface& f) { f.failAt(Operation::create, kFile, ENOSPC); },
         ENOSPC},
        {"the rename fails", [](MemoryFileInterface& f) { f.failAt(Operation::rename, kFile, EIO); }, EIO},
        {"the image folder cannot be made",
         [](MemoryFileInterface& f) {
             // The folder is removed first so that save has to create it and hits the injected
             // failure.
             f.removeTree(kImages);
             f.failAt(Operation::createFolder, kImages, EACCES);
         },
         EACCES},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MemoryFileInterface files;
        files.addFile(kFile, R"({"items":[]})", 0600);
        files.addFolder(kImages, 0700);
        const ClipboardStore store(kFile, files);
        c.arrange(files);
        const auto before = files.entries();
        EXPECT_EQ(systemErrorCode([&] { store.save(sampleHistory()); }), c.error);
        // Entries are unchanged: the old file is intact and no temporary file remains.
        EXPECT_EQ(files.entries(), before);
    }

    MemoryFileInterface files;
    files.addFolder(kImages, 0700);
    // Writes inside the images folder stop after two bytes with ENOSPC; the partial image must not
    // be left behind.
    files.cutWritesShortInside(kImages, 2, ENOSPC);
    const ClipboardStore store(kFile, files);
    EXPECT_EQ(systemErrorCode([&] { store.writeImage(bytesOf("\x89PNG\r\n"), "png"); }), ENOSPC);
    EXPECT_TRUE(files.listFolder(kImages).empty());
}

TEST(ClipboardStoreTest, ImageNamesFromTheFileAreNeverPaths) {
    TemporaryFolder folder;
    const ClipboardStore store(folder.file("state/clipboard.json"));
    folder.write("state/outside.png", "not an image of ours");
    folder.write("state/clipboard-images/sub/inner.png", "png");
    folder.write("state/clipboard-images/OK.png", "png");
    ClipboardHistory stored;
    // Names that climb out, reach into subfolders, are dot entries, are empty, carry an embedded
    // NUL or are absolute must all be rejected.
    const std::string names[] = {"../outside.png", "sub/inner.png", "..", ".", "", std::string("OK.png\0x", 8),
                                 "/etc/passwd",    "OK.png"};
    std::uint8_t n = 1;
    for (const std::string& name : names) {
        stored.items.push_back(imageItem(n, name, n));
        ++n;
    }
    folder.write("state/clipboard.json", Json::encode(stored, JsonOutput{}));

    const ClipboardStore::LoadResult loaded = store.load(kNow);
    // Only the bare "OK.png" survives load; every other image item is dropped.
    ASSERT_EQ(loaded.history.items.size(), 1u);
    EXPECT_EQ(loaded.history.items[0].imageFile(), "OK.png");
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        if (name == "OK.png") continue;
        EXPECT_EQ(store.imagePath(name), std::nullopt);
        // deleteImage on a rejected name must touch nothing, which the existence checks below
        // confirm.
        store.deleteImage(name);
    }
    EXPECT_TRUE(folder.exists("state/outside.png"));
    EXPECT_TRUE(folder.exists("state/clipboard-images/sub/inner.png"));
    EXPECT_TRUE(folder.exists("state/clipboard.json"));
    EXPECT_EQ(store.imagePath("OK.png"), folder.file("state/clipboard-images/OK.png"));
}

TEST(ClipboardStoreTest, WriteImageMakesAFreshPrivateName) {
    TemporaryFolder folder;
    const ClipboardStore store(folder.file("state/clipboard.json"));
    const Bytes bytes = bytesOf("\x89PNG\r\n");
    const std::string first = store.writeImage(bytes, "png");
    const std::string second = store.writeImage(bytes, "png");
    EXPECT_NE(first, second);
    for (const std::string& name : {first, second}) {
        SCOPED_TRACE(name);
        // Name is a 36-character UUID, a dot and the extension: 36 + 1 + 3 = 40 for "png".
        ASSERT_EQ(name.size(), 40u);
        EXPECT_TRUE(name.ends_with(".png"));
        const std::optional<Uuid> id = Uuid::parse(name.substr(0, 36));
        ASSERT_TRUE(id.has_value());
        EXPECT_EQ(id->uuidString(), name.substr(0, 36));  // upper case
        EXPECT_EQ(folder.read(*store.imagePath(name)), "\x89PNG\r\n");
        EXPECT_EQ(FileSystem::fileMode(*store.imagePath(name)), mode_t{0600});
    }
    // writeImage creates the missing parent "state" at 0700 as well as the images folder.
    EXPECT_EQ(FileSystem::fileMode(folder.file("state")), mode_t{0700});
    EXPECT_EQ(FileSystem::fileMode(store.imagesFolder()), mode_t{0700});
    // An empty extension still gets the dot, and the extension's case is kept.
    EXPECT_TRUE(store.writeImage({}, "").ends_with("."));
    EXPECT_TRUE(store.writeImage({}, "TIFF").ends_with(".TIFF"));
    // Four images written in this test, so four entries.
    EXPECT_EQ(store.imageSizes().size(), 4u);
}

TEST(ClipboardStoreTest, WriteImageRefusesExtensionsThatLeadOutOfTheFolder) {
    TemporaryFolder folder;
    const ClipboardStore store(folder.file("state/clipboard.json"));
    for (const std::string& extension :
         {std::string("/../../escaped"), std::string("png/.."), std::string("png\0.sh", 7)}) {
        SCOPED_TRACE(extension);
        try {
            store.writeImage(bytesOf("x"), extension);
            ADD_FAILURE() << "written";
        } catch (const SystemError& error) {
            EXPECT_EQ(error.code, EINVAL);
        }
    }
    EXPECT_FALSE(folder.exists("escaped"));
    EXPECT_FALSE(folder.exists("state"));
}

TEST(ClipboardStoreTest, ImageSizesListEveryEntry) {
    TemporaryFolder folder;
    const ClipboardStore store(folder.file("clipboard.json"));
    // With no images folder, the map is empty and nothing throws.
    EXPECT_TRUE(store.imageSizes().empty());  // no folder
    folder.write("clipboard-images/A.png", "12345");
    folder.write("clipboard-images/.hidden", "12");
    folder.write("clipboard-images/sub/inner.png", "123");
    folder.write("clipboard-images/empty.png", "");
    // Every top-level entry is listed by name, including hidden files and a subfolder, which
    // counts as 0.
    EXPECT_EQ(store.imageSizes(),
              (std::map<std::string, std::int64_t>{{".hidden", 2}, {"A.png", 5}, {"empty.png", 0}, {"sub", 0}}));

    MemoryFileInterface files;
    files.addFile(kImages + "/A.png", "12345");
    files.addFile(kImages + "/B.png", "12");
    // An entry whose read fails reports 0 and does not fail the whole call.
    files.failAt(Operation::read, kImages + "/A.png", EIO);
    EXPECT_EQ(ClipboardStore(kFile, files).imageSizes(),
              (std::map<std::string, std::int64_t>{{"A.png", 0}, {"B.png", 2}}));
}

TEST(ClipboardStoreTest, PruningRemovesEverythingNotKept) {
    TemporaryFolder folder;
    const ClipboardStore store(folder.file("clipboard.json"));
    // With no images folder, nothing is pruned and the count is 0.
    EXPECT_EQ(store.pruneOrphanedImages({}), 0);  // no folder
    folder.write("clipboard-images/KEEP.png", "k");
    folder.write("clipboard-images/orphan.png", "o");
    folder.write("clipboard-images/.hidden", "h");
    folder.write("clipboard-images/sub/deeper/inner.png", "i");
    folder.write("outside/target.png", "t");
    ::symlink(folder.file("outside").c_str(), folder.file("clipboard-images/link").c_str());

    // Removed: orphan.png, .hidden, the sub tree and the link, so 4. A kept name with no file adds
    // nothing.
    EXPECT_EQ(store.pruneOrphanedImages({"KEEP.png", "not-there.png"}), 4);
    EXPECT_EQ(FileSystem::listFolder(store.imagesFolder()), std::vector<std::string>{"KEEP.png"});
    EXPECT_EQ(folder.read("outside/target.png"), "t");  // a link is removed, never followed
}

TEST(ClipboardStoreTest, PruningCountsEntriesItCannotRemove) {
    TemporaryFolder folder;
    const ClipboardStore store(folder.file("clipboard.json"));
    folder.write("clipboard-images/a.png", "a");
    folder.write("clipboard-images/.b", "b");
    folder.write("clipboard-images/c/d", "d");
    ::chmod(store.imagesFolder().c_str(), 0500);
    EXPECT_EQ(store.pruneOrphanedImages({}), 3);
    if (!isRoot()) {
        EXPECT_EQ(FileSystem::listFolder(store.imagesFolder()).size(), 3u);
    }
    ::chmod(store.imagesFolder().c_str(), 0700);
}

TEST(ClipboardStoreTest, DeletingImages) {
    TemporaryFolder folder;
    const ClipboardStore store(folder.file("state/clipboard.json"));
    const std::string name = store.writeImage(bytesOf("x"), "png");
    store.deleteImage(name);
    // Deleting an image that is already gone does not throw.
    store.deleteImage(name);  // already gone: silent
    EXPECT_FALSE(FileSystem::fileExists(*store.imagePath(name)));

    store.writeImage(bytesOf("x"), "png");
    folder.write("state/clipboard-images/sub/inner", "x");
    // Removes the whole images folder, subfolders included, but not its parent.
    store.deleteAllImages();
    EXPECT_FALSE(folder.exists("state/clipboard-images"));
    store.deleteAllImages();  // no folder: silent
    EXPECT_TRUE(folder.exists("state"));

    // The next save recreates the images folder at 0700.
    store.save(ClipboardHistory{});
    EXPECT_EQ(FileSystem::fileMode(store.imagesFolder()), mode_t{0700});
}

TEST(ClipboardStoreTest, ManyItemsAndLongTextsRoundTrip) {
    TemporaryFolder folder;
    const ClipboardStore store(folder.file("clipboard.json"));
    std::vector<ClipboardItem> items;
    // A thousand items with every tenth pinned, plus four 256 KiB texts ending in non-ASCII, must
    // round-trip unchanged.
    for (int i = 0; i < 1000; ++i) {
        ClipboardItem item = textItem(0, "item " + std::to_string(i), i, i % 10 == 0);
        item.id = Uuid::random();
        items.push_back(std::move(item));
    }
    const std::string longText(256 * 1024, 'a');
    for (int i = 0; i < 4; ++i) {
        ClipboardItem item = textItem(0, longText + std::to_string(i) + "/\u00E9", 2000 + i);
        item.id = Uuid::random();
        items.push_back(std::move(item));
    }
    const ClipboardHistory history(items);
    store.save(history);
    const ClipboardStore::LoadResult loaded = store.load(kNow);
    EXPECT_EQ(loaded.status, Status::loaded);
    EXPECT_EQ(loaded.history, history);
}

}  // namespace
}  // namespace corvane
