/*
 * Tests GateLogStore, which keeps a GateLog as a JSON file at a path taken from the environment.
 * save creates missing folders with owner-only modes and writes the file as 0600, leaving no extra
 * files behind; a failure to encode or write throws and leaves the old file untouched. load gives
 * an empty log for missing or unreadable paths without logging. For corrupt contents it gives an
 * empty log, logs one redacted message and keeps the file as it was. deleteFile ignores failures.
 * The tests run in temporary folders with fixture files and a capturing log sink.
 */
#include <gtest/gtest.h>

#include <limits>
#include <nlohmann/json.hpp>
#include <string>

#include "Foundation/Environment.h"
#include "Foundation/FileSystem.h"
#include "Foundation/Log.h"
#include "Foundation/SystemError.h"
#include "Policy/GateLogStore.h"
#include "Policy/Requests.h"
#include "Support/CapturingSink.h"
#include "Support/TemporaryFolder.h"

namespace corvane {
namespace {

using testsupport::bash;
using testsupport::request;

std::string fixture(std::string_view name) {
    // value() throws if the fixture cannot be read, so a missing fixture fails the test at once
    // instead of feeding it bad input.
    return FileSystem::readFile(std::string(CORVANE_FIXTURES_DIR) + "/Policy/" + std::string(name)).value();
}

GateLog sampleLog() {
    GateLog log;
    // The fractional millisecond checks that dates round-trip exactly. This first record has no
    // agent, and since append puts the newest first it ends up as records[1].
    log.append(GateRecord::fromRequest(request("Edit", "/work/app/main.cpp"), GateOutcome::allowedOnce, std::nullopt,
                                       Date::fromMilliseconds(1'000.5)),
               GateLog::defaultCapacity);
    log.append(GateRecord::fromRequest(bash("git push -f"), GateOutcome::autoDenied, "claude-code",
                                       Date::fromMilliseconds(2'000)),
               GateLog::defaultCapacity);
    return log;
}

TEST(GateLogStoreTest, DefaultFileIsInTheStateFolder) {
    struct Case {
        std::string name;
        MapEnvironment environment;
        std::string expected;
    };
    // CORVANE_STATE_HOME wins whenever it is set, and an empty value yields a bare relative
    // "gates.json". Otherwise the file goes under XDG_DATA_HOME/Corvane, falling back to
    // HOME/.local/share/Corvane.
    Case cases[] = {
        {"state home", MapEnvironment{{"HOME", "/home/ada"}, {"CORVANE_STATE_HOME", "/var/state"}},
         "/var/state/gates.json"},
        {"empty state home", MapEnvironment{{"HOME", "/home/ada"}, {"CORVANE_STATE_HOME", ""}}, "gates.json"},
        {"application support", MapEnvironment{{"HOME", "/home/ada"}}, "/home/ada/.local/share/Corvane/gates.json"},
        {"data home", MapEnvironment{{"HOME", "/home/ada"}, {"XDG_DATA_HOME", "/data"}}, "/data/Corvane/gates.json"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(GateLogStore::defaultFilePath(c.environment), c.expected);
    }
}

TEST(GateLogStoreTest, SaveCreatesPrivateFolderAndFileAndLoadsBack) {
    TemporaryFolder folder;
    MapEnvironment environment{{"CORVANE_STATE_HOME", folder.file("state/corvane")}};
    // The path comes from defaultFilePath, so save must create both "state" and "state/corvane",
    // neither of which exists yet.
    const GateLogStore store{GateLogStore::defaultFilePath(environment)};
    const GateLog log = sampleLog();

    store.save(log);
    EXPECT_EQ(FileSystem::fileMode(folder.file("state")), mode_t{0700});
    EXPECT_EQ(FileSystem::fileMode(folder.file("state/corvane")), mode_t{0700});
    EXPECT_EQ(FileSystem::fileMode(store.filePath), mode_t{0600});
    // Loading what was just saved must give back an equal log, fractional date and missing agent
    // included.
    EXPECT_EQ(store.load(), log);
    // Only the gates file is left behind.
    EXPECT_EQ(FileSystem::listFolder(folder.file("state/corvane")), std::vector<std::string>{"gates.json"});
}

TEST(GateLogStoreTest, SaveReplacesAnOlderFileAndKeepsAnExistingFoldersMode) {
    TemporaryFolder folder;
    ::chmod(folder.path().c_str(), 0755);
    // The file starts as "old" with mode 0644 inside a folder set to 0755. Both are there before
    // save runs, which tests replacing rather than creating.
    const GateLogStore store{folder.write("gates.json", "old")};
    ::chmod(store.filePath.c_str(), 0644);
    store.save(GateLog{});
    // An empty log is written in compact form, with no spaces and an empty records array.
    EXPECT_EQ(folder.read("gates.json"), "{\"records\":[]}");
    EXPECT_EQ(FileSystem::fileMode(store.filePath), mode_t{0600});
    // save tightens the file to 0600 but leaves a folder that already exists at its own mode.
    EXPECT_EQ(FileSystem::fileMode(folder.path()), mode_t{0755});
}

TEST(GateLogStoreTest, LoadsAStoredFileInItsOrder) {
    TemporaryFolder folder;
    const GateLogStore store{folder.write("gates.json", fixture("gates.json"))};
    const GateLog log = store.load();
    // Records come back in file order, with no re-sorting by date.
    ASSERT_EQ(log.records.size(), 3u);
    EXPECT_EQ(log.records[0].outcome, GateOutcome::autoAllowed);
    EXPECT_EQ(log.records[1].riskReason, "force push");
    // The quarter millisecond in the fixture survives loading.
    EXPECT_EQ(log.records[1].decidedAt, Date::fromMilliseconds(1717171750000.25));
    EXPECT_EQ(log.records[2].agent, std::nullopt);
    EXPECT_EQ(log.records[2].subject, "/Users/ada/notch/Sources/App.swift");
    EXPECT_EQ(log.records[2].id.uuidString(), "0A1B2C3D-4E5F-4A6B-8C7D-9E0F1A2B3C4D");

    // Written back, the record without an agent still has none, and ids are upper case.
    store.save(log);
    const nlohmann::json written = Json::parse(folder.read("gates.json"));
    // The id is written in upper case, whatever its case in the fixture.
    EXPECT_EQ(written["records"][2]["id"], "0A1B2C3D-4E5F-4A6B-8C7D-9E0F1A2B3C4D");
    // An absent agent is left out of the JSON rather than written as null.
    EXPECT_FALSE(written["records"][2].contains("agent"));
    EXPECT_TRUE(written["records"][1].contains("agent"));
    EXPECT_EQ(store.load(), log);
}

TEST(GateLogStoreTest, MissingOrUnreadableFilesLoadEmptyAndQuietly) {
    TemporaryFolder folder;
    Log::CapturingSink sink;
    Log::ScopedSink guard(sink);
    // A missing parent folder and a folder in place of the file both count as nothing to load, not
    // as corruption, so the sink must stay empty.
    EXPECT_EQ((GateLogStore{folder.file("none/gates.json")}).load(), GateLog{});
    FileSystem::createDirectories(folder.file("folder.json"));
    EXPECT_EQ((GateLogStore{folder.file("folder.json")}).load(), GateLog{});
    EXPECT_TRUE(sink.entries().empty());
}

TEST(GateLogStoreTest, ACorruptFileLoadsEmptyLogsOnceAndStaysUntouched) {
    const std::string valid = fixture("gates.json");
    struct Case {
        std::string name;
        std::string contents;
    };
    // The cases cover empty text, an unknown enum value, bad JSON, the wrong top-level or records
    // type, a missing records key or required field, an invalid uuid, a non-numeric date and
    // invalid UTF-8. Each must be reported as corrupt.
    const Case cases[] = {
        {"zero bytes", ""},
        {"unknown outcome", fixture("gates-unknown-outcome.json")},
        {"truncated", valid.substr(0, valid.size() / 2)},
        {"wrong type", "[]"},
        {"records of the wrong type", R"({"records":{}})"},
        {"no records", R"({"entries":[]})"},
        {"missing ruleText", R"({"records":[{"id":"0a1b2c3d-4e5f-4a6b-8c7d-9e0f1a2b3c4d","toolName":"Read",)"
                             R"("outcome":"denied","decidedAt":1}]})"},
        {"bad id", R"({"records":[{"id":"not-a-uuid","toolName":"Read","ruleText":"Read",)"
                   R"("outcome":"denied","decidedAt":1}]})"},
        {"string date", R"({"records":[{"id":"0a1b2c3d-4e5f-4a6b-8c7d-9e0f1a2b3c4d","toolName":"Read",)"
                        R"("ruleText":"Read","outcome":"denied","decidedAt":"yesterday"}]})"},
        {"not UTF-8",
         "{\"records\":[{\"id\":\"0a1b2c3d-4e5f-4a6b-8c7d-9e0f1a2b3c4d\",\"toolName\":\"R\xE9\","
         "\"ruleText\":\"Read\",\"outcome\":\"denied\",\"decidedAt\":1}]}"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TemporaryFolder folder;
        const GateLogStore store{folder.write("gates.json", c.contents)};
        Log::CapturingSink sink;
        Log::ScopedSink guard(sink);

        EXPECT_EQ(store.load(), GateLog{});
        const std::vector<Log::Entry> entries = sink.entries();
        // Exactly one entry per bad file, not one per problem found.
        ASSERT_EQ(entries.size(), 1u);
        EXPECT_EQ(entries[0].category, "policy");
        // The stored message hides the path and the reason behind <private>. Only revealedMessage
        // holds the real path, so the test checks its prefix and leaves the reason free.
        EXPECT_EQ(entries[0].message, "ignoring corrupt gate log at <private>: <private>");
        EXPECT_TRUE(entries[0].revealedMessage.starts_with("ignoring corrupt gate log at " + store.filePath + ": "))
            << entries[0].revealedMessage;
        // Loading never rewrites or deletes a corrupt file, so its bytes must be exactly as
        // written.
        EXPECT_EQ(folder.read("gates.json"), c.contents);
    }
}

TEST(GateLogStoreTest, AFailedSaveThrowsAndKeepsThePreviousFile) {
    TemporaryFolder folder;
    folder.write("blocked", "a file where a folder should be");
    // A plain file sits where the parent folder should be, so creating the folder fails with
    // SystemError.
    EXPECT_THROW((GateLogStore{folder.file("blocked/gates.json")}).save(sampleLog()), SystemError);
    EXPECT_EQ(folder.read("blocked"), "a file where a folder should be");

    // A date that cannot be written fails the encoder before anything is touched.
    const GateLogStore store{folder.write("gates.json", fixture("gates.json"))};
    GateLog log = sampleLog();
    log.records[0].decidedAt = Date::fromMilliseconds(std::numeric_limits<double>::infinity());
    // An infinite date cannot be encoded as a JSON number. save must throw EncodeError before
    // writing anything.
    EXPECT_THROW(store.save(log), EncodeError);
    EXPECT_EQ(folder.read("gates.json"), fixture("gates.json"));
    // Only the two original entries remain, so a failed save leaves no partial or temporary file
    // in the folder.
    EXPECT_EQ(FileSystem::listFolder(folder.path()), (std::vector<std::string>{"blocked", "gates.json"}));
}

TEST(GateLogStoreTest, DeleteRemovesTheFileAndIgnoresFailures) {
    TemporaryFolder folder;
    const GateLogStore store{folder.file("gates.json")};
    // Deleting before anything exists must not throw.
    store.deleteFile();
    store.save(sampleLog());
    store.deleteFile();
    EXPECT_FALSE(folder.exists("gates.json"));
    FileSystem::createDirectories(folder.file("dir.json/x"));
    (GateLogStore{folder.file("dir.json")}).deleteFile();
    EXPECT_TRUE(folder.exists("dir.json/x"));
}

}  // namespace
}  // namespace corvane
