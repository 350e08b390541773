/*
 * Tests SessionNameCache, which keeps session names with their times in a JSON file of the form
 * {"names": {id: {"name", "at"}}} through the static record and load calls. record creates missing
 * folders with mode 0700 and the file with 0600, replaces any entry for the same id, keeps only
 * the 200 latest entries by time, and leaves the previous file in place when a write fails. load
 * returns an empty cache, without logging, for missing, empty or malformed files and for a folder
 * path. A MemoryFileInterface stands in for the disk to inject write failures and links.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "Foundation/FileSystem.h"
#include "Foundation/Log.h"
#include "Sessions/SessionNameCache.h"
#include "Support/CapturingSink.h"
#include "Support/MemoryFileInterface.h"
#include "Support/TemporaryFolder.h"

namespace corvane {
namespace {

using Entry = SessionNameCache::Entry;

// manyNames(3) gives session-0 at 1000 ms, session-1 at 2000 ms and session-2 at 3000 ms, so a
// higher index is always newer.
std::string manyNames(int count) {
    nlohmann::json names = nlohmann::json::object();
    for (int i = 0; i < count; ++i) {
        // Session i was named at (i + 1) seconds: session 0 is the oldest.
        names["session-" + std::to_string(i)] = {{"name", "name " + std::to_string(i)}, {"at", (i + 1) * 1000.0}};
    }
    return nlohmann::json{{"names", names}}.dump();
}

TEST(SessionNameCache, RecordsANameIntoANewPrivateFile) {
    TemporaryFolder folder;
    const std::string path = folder.file("state/Corvane/session-names.json");
    // The half millisecond in the time has to survive the write and the load unchanged.
    SessionNameCache::record("5f1d2c3e", "login fix", Date::fromMilliseconds(1762090000123.5), path);

    EXPECT_EQ(FileSystem::fileMode(path), mode_t{0600});
    EXPECT_EQ(FileSystem::fileMode(folder.file("state")), mode_t{0700});
    EXPECT_EQ(FileSystem::fileMode(folder.file("state/Corvane")), mode_t{0700});
    EXPECT_EQ(nlohmann::json::parse(folder.read(path)),
              (nlohmann::json{{"names", {{"5f1d2c3e", {{"name", "login fix"}, {"at", 1762090000123.5}}}}}}));
    EXPECT_EQ(
        SessionNameCache::load(path).names,
        (std::map<std::string, Entry>{{"5f1d2c3e", Entry{"login fix", Date::fromMilliseconds(1762090000123.5)}}}));
}

TEST(SessionNameCache, RecordingReplacesTheIdsNameWhateverItsTime) {
    TemporaryFolder folder;
    const std::string path = folder.write("session-names.json", manyNames(3));
    // A time of 1 ms is older than every stored entry, yet it still replaces session-2's name, and
    // the count stays at 3.
    SessionNameCache::record("session-2", "renamed", Date::fromMilliseconds(1), path);
    const SessionNameCache cache = SessionNameCache::load(path);
    EXPECT_EQ(cache.names.size(), 3u);
    EXPECT_EQ(cache.names.at("session-2"), (Entry{"renamed", Date::fromMilliseconds(1)}));
    EXPECT_EQ(cache.names.at("session-0"), (Entry{"name 0", Date::fromMilliseconds(1000)}));
}

TEST(SessionNameCache, KeepsTheLatestTwoHundred) {
    TemporaryFolder folder;
    const std::string path = folder.write("session-names.json", manyNames(200));
    // Adding a 201st entry drops the oldest one, session-0 at 1000 ms.
    SessionNameCache::record("new", "fresh", Date::fromMilliseconds(1e9), path);
    SessionNameCache cache = SessionNameCache::load(path);
    EXPECT_EQ(cache.names.size(), 200u);
    EXPECT_FALSE(cache.names.contains("session-0"));
    EXPECT_TRUE(cache.names.contains("session-1"));
    EXPECT_TRUE(cache.names.contains("new"));

    // A name recorded with a time older than every kept one is itself dropped.
    SessionNameCache::record("ancient", "old", Date::fromMilliseconds(0), path);
    cache = SessionNameCache::load(path);
    EXPECT_EQ(cache.names.size(), 200u);
    EXPECT_FALSE(cache.names.contains("ancient"));

    // An oversized file from elsewhere is cut down to the latest 200.
    folder.write("session-names.json", manyNames(450));
    // With 450 entries at 1 to 450 seconds, re-recording session-449 leaves its time unchanged, so
    // the latest 200 run from session-250 to session-449.
    SessionNameCache::record("session-449", "again", Date::fromMilliseconds(450000), path);
    cache = SessionNameCache::load(path);
    EXPECT_EQ(cache.names.size(), 200u);
    EXPECT_TRUE(cache.names.contains("session-250"));
    EXPECT_FALSE(cache.names.contains("session-249"));
    EXPECT_EQ(cache.names.at("session-449").name, "again");
}

TEST(SessionNameCache, UnreadableFileIsReplaced) {
    TemporaryFolder folder;
    // The inputs are text that is not JSON, an empty file, names as an array, an entry without
    // "at" and a top-level array; each loads as empty and is replaced by a fresh 0600 file holding
    // only the new entry.
    for (const char* contents : {"not json", "", "{\"names\":[]}", "{\"names\":{\"a\":{\"name\":\"x\"}}}", "[]"}) {
        SCOPED_TRACE(contents);
        const std::string path = folder.write("session-names.json", contents);
        EXPECT_TRUE(SessionNameCache::load(path).names.empty());
        SessionNameCache::record("s1", "new", Date::fromMilliseconds(5), path);
        EXPECT_EQ(SessionNameCache::load(path).names,
                  (std::map<std::string, Entry>{{"s1", Entry{"new", Date::fromMilliseconds(5)}}}));
        EXPECT_EQ(FileSystem::fileMode(path), mode_t{0600});
    }
}

TEST(SessionNameCache, LoadIsQuiet) {
    TemporaryFolder folder;
    Log::CapturingSink sink;
    Log::ScopedSink scoped(sink);
    EXPECT_TRUE(SessionNameCache::load(folder.write("session-names.json", "")).names.empty());
    EXPECT_TRUE(SessionNameCache::load(folder.file("missing.json")).names.empty());
    EXPECT_TRUE(SessionNameCache::load(folder.path()).names.empty());
    EXPECT_TRUE(sink.entries().empty());
}

TEST(SessionNameCache, FailuresAreSwallowed) {
    TemporaryFolder folder;
    folder.write("blocker", "a file where a folder should be");
    // Creating the folder fails because its path is a file; record must not throw and must leave
    // that file as it was.
    SessionNameCache::record("s1", "name", Date{}, folder.file("blocker/session-names.json"));
    EXPECT_EQ(folder.read("blocker"), "a file where a folder should be");

    // A time that cannot be written leaves the previous file in place.
    const std::string path = folder.write("session-names.json", manyNames(1));
    SessionNameCache::record("s2", "name", Date::fromMilliseconds(std::numeric_limits<double>::infinity()), path);
    EXPECT_EQ(folder.read(path), manyNames(1));
}

TEST(SessionNameCache, AFailedWriteNarrowsTheOldFileToItsOwnerButNeverThroughALink) {
    testsupport::MemoryFileInterface files;
    files.addFile("/s/session-names.json", manyNames(1), 0644);
    // Writes inside /s fail with ENOSPC: the old contents stay, no other file is left in the
    // folder, and the old file's mode still narrows from 0644 to 0600.
    files.cutWritesShortInside("/s", 2, ENOSPC);
    SessionNameCache::record("s2", "name", Date{}, "/s/session-names.json", files);
    EXPECT_EQ(files.readFile("/s/session-names.json"), manyNames(1));
    EXPECT_EQ(files.fileMode("/s/session-names.json"), mode_t{0600});
    EXPECT_EQ(files.listFolder("/s"), std::vector<std::string>{"session-names.json"});

    files.addFile("/elsewhere/names.json", manyNames(1), 0644);
    files.addLink("/t/session-names.json", "/elsewhere/names.json");
    files.cutWritesShortInside("/t", 2, ENOSPC);
    SessionNameCache::record("s2", "name", Date{}, "/t/session-names.json", files);
    // When the path is a link, the mode of the file it points to stays 0644.
    EXPECT_EQ(files.fileMode("/elsewhere/names.json"), mode_t{0644});
}

TEST(SessionNameCache, DefaultLocationIsBesideTheUsageCache) {
    MapEnvironment stateHome{{"CORVANE_STATE_HOME", "/var/state"}};
    MapEnvironment home{{"HOME", "/home/ana"}};
    MapEnvironment emptyStateHome{{"CORVANE_STATE_HOME", ""}};
    // CORVANE_STATE_HOME is used as the folder itself, without a Corvane subfolder; without it
    // HOME/.local/share/Corvane is used, and an empty state home leaves a bare relative name.
    EXPECT_EQ(SessionNameCache::defaultPath(stateHome), "/var/state/session-names.json");
    EXPECT_EQ(SessionNameCache::defaultPath(home), "/home/ana/.local/share/Corvane/session-names.json");
    EXPECT_EQ(SessionNameCache::defaultPath(emptyStateHome), "session-names.json");
}

}  // namespace
}  // namespace corvane
