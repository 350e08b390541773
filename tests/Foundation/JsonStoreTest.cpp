/*
 * Tests JsonStore::load and save with a small Counter type stored as {"count":n}. load yields
 * std::nullopt for anything it cannot use, and logs only when a log is passed and an existing file
 * cannot be parsed. save creates missing folders, writes exact private modes, and throws
 * SystemError on failure.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <nlohmann/json.hpp>

#include "Foundation/FileSystem.h"
#include "Foundation/JsonStore.h"
#include "Foundation/SystemError.h"
#include "Support/CapturingSink.h"
#include "Support/TemporaryFolder.h"
#include "Support/UmaskScope.h"

namespace corvane {
namespace {

struct Counter {
    int count = 0;
    bool operator==(const Counter&) const = default;
};

// required<int> refuses a quoted number, which is what makes the "wrong shape" case fail to load.
void fromJson(const JsonReader& r, Counter& out) { out.count = r.required<int>("count"); }
void toJson(JsonWriter& w, const Counter& value) {
    w.emptyObject();
    w.field("count", value.count);
}

TEST(JsonStoreTest, WhatCannotBeUsedLoadsAsNothingAndOnlyADamagedFileIsLogged) {
    struct Case {
        const char* name;
        void (*make)(const TemporaryFolder&, const std::string&);
        bool logged;
    };
    // A missing path, a folder and a FIFO are unusable but not damaged, so they are never logged.
    // Empty, truncated and wrongly typed files are logged.
    const Case cases[] = {
        {"missing", [](const TemporaryFolder&, const std::string&) {}, false},
        {"a folder", [](const TemporaryFolder&, const std::string& path) { ::mkdir(path.c_str(), 0700); }, false},
        {"a FIFO", [](const TemporaryFolder&, const std::string& path) { ::mkfifo(path.c_str(), 0600); }, false},
        {"empty", [](const TemporaryFolder& f, const std::string&) { f.write("store.json", ""); }, true},
        {"not JSON", [](const TemporaryFolder& f, const std::string&) { f.write("store.json", "{\"count\":"); }, true},
        {"wrong shape",
         [](const TemporaryFolder& f, const std::string&) { f.write("store.json", "{\"count\":\"1\"}"); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TemporaryFolder folder;
        const std::string path = folder.file("store.json");
        c.make(folder, path);
        Log::CapturingSink sink;
        Log::ScopedSink scope(sink);
        EXPECT_EQ(JsonStore::load<Counter>(path), std::nullopt);  // no log named: quiet
        EXPECT_TRUE(sink.entries().empty());
        EXPECT_EQ(JsonStore::load<Counter>(path, &Log::session(), "test store"), std::nullopt);
        const auto entries = sink.entries();
        ASSERT_EQ(entries.size(), c.logged ? 1u : 0u);
        if (c.logged) {
            // Both the path and the parse error appear as <private>, so neither reaches the log.
            EXPECT_EQ(entries[0].message, "ignoring corrupt test store at <private>: <private>");
        }
    }
}

TEST(JsonStoreTest, SavesPrivatelyInPrivateFoldersAndReadsBack) {
    TemporaryFolder folder;
    const std::string path = folder.file("a/b/store.json");
    {
        UmaskScope open(0);
        JsonStore::save(path, Counter{7}, JsonOutput{});
    }
    // The saved text is compact, with no spaces or trailing newline. The modes are exact even
    // though umask 0 would allow wider ones.
    EXPECT_EQ(folder.read(path), "{\"count\":7}");
    EXPECT_EQ(FileSystem::fileMode(path), mode_t{0600});
    EXPECT_EQ(FileSystem::fileMode(folder.file("a")), mode_t{0700});
    EXPECT_EQ(FileSystem::fileMode(folder.file("a/b")), mode_t{0700});
    EXPECT_EQ(JsonStore::load<Counter>(path), Counter{7});
}

TEST(JsonStoreTest, AFailedSaveThrows) {
    TemporaryFolder folder;
    folder.write("blocker", "a file where a folder should be");
    // A regular file in place of the parent folder makes save throw instead of failing quietly.
    EXPECT_THROW(JsonStore::save(folder.file("blocker/store.json"), Counter{2}, JsonOutput{}), SystemError);
}

}  // namespace
}  // namespace corvane
