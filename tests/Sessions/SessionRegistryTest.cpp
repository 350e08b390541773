/*
 * Exercises SessionRegistry's JSON store of agent sessions: where the file lives by default, that
 * a save followed by a load gives back an equal SessionState, how the written text is laid out,
 * that excluded ids are left out, which file and folder modes a save produces, and that failed
 * saves and unusable files leave things as they were. Each test makes its own TemporaryFolder, so
 * stores never share a path. The helpers at the top supply fixture bytes, permission bits and a
 * sample state with one fully filled session and one sparse session.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "Foundation/Environment.h"
#include "Foundation/FileSystem.h"
#include "Foundation/Log.h"
#include "Foundation/SystemError.h"
#include "SessionEvents.h"
#include "Sessions/SessionRegistry.h"
#include "Support/CapturingSink.h"
#include "Support/TemporaryFolder.h"

namespace corvane {
namespace {

using testsupport::bashRequest;
using testsupport::editRequest;
using testsupport::questionPrompt;
using testsupport::questionRequest;

// Reads a stored fixture from the Sessions fixtures folder. Binary mode hands the bytes to the
// tests unchanged, line endings included.
std::string fixture(const std::string& name) {
    std::ifstream file(std::string(CORVANE_FIXTURES_DIR) + "/Sessions/" + name, std::ios::binary);
    std::stringstream contents;
    contents << file.rdbuf();
    return contents.str();
}

// Masks with 07777 so only the permission bits remain (setuid, setgid and sticky included) and
// results compare directly with values such as 0700. A failed stat is reported as a test failure
// naming the path, and the zero-initialised mode is returned.
mode_t modeOf(const std::string& path) {
    struct stat info {};
    EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
    return info.st_mode & 07777;
}

// The first session sets every field, including fractional-millisecond dates, non-ASCII text, a
// pending permission, two queued permissions and a question receipt. The second leaves most fields
// at their defaults, with an empty lastSummary and lastSequence at UINT64_MAX. A round trip
// therefore has to keep absent fields absent and the largest 64-bit integer exact.
SessionState sampleState() {
    AgentSession full{
        .id = "0c6f2d3e-6a1b-4a57-9f3e-2b8d7c1e5a90",
        .agent = AgentKind::claudeCode,
        .projectName = "corvane",
        .cwd = "/Users/dev/src/corvane",
        .terminal = TerminalInfo{"iTerm.app", "/dev/ttys004", "w0t2p0:8E1A0B6C", "corvane — zsh"},
        .status = SessionStatus::needsAttention,
        .lastSummary = "Run npm test · 1 more after this",
        .title = "fix the flaky login test",
        .lastPrompt = "fix the flaky login test",
        .lastResponse = "Done — 👩‍💻 all green",
        .titleExplicit = false,
        .transcriptPath = "/Users/dev/.claude/projects/-Users-dev-src-corvane/0c6f2d3e.jsonl",
        .startedAt = Date{1717999000000.125},
        .lastActivity = Date{1718000123456.789},
        .lastSequence = 1718000123457,
        .pendingPermission = bashRequest("toolu_01"),
        .queuedPermissions =
            std::vector{editRequest("toolu_02", "src/config.ts", "a\nb\n"),
                        questionRequest("toolu_03", {questionPrompt("Which?", "H"), questionPrompt("Then?")})},
        .pendingQuestion = "Proceed?",
        .jumpTarget = JumpTarget{"iTerm.app", "/dev/ttys004", "%3", "com.googlecode.iterm2", 48213},
        .questionReceipt =
            QuestionReceipt{"Deploy?", "Region", QuestionReceipt::Reason::ignored, Date{1717990000000.001}},
        .turns = 3};
    AgentSession bare{.id = "rollout-codex",
                      .agent = AgentKind::codex,
                      .projectName = "session",
                      .status = SessionStatus::done,
                      .lastSummary = "",
                      .lastActivity = Date{1717990000000},
                      .lastSequence = UINT64_MAX};
    SessionState state;
    // Each session is keyed by its own id, which is the key the tests later pass to at() and to
    // the exclusion list.
    state.sessions.emplace(full.id, full);
    state.sessions.emplace(bare.id, bare);
    return state;
}

// CORVANE_STATE_HOME, when present, wins over HOME and is joined as given, even when empty or
// relative. With only HOME the file goes under .local/share/Corvane. With neither, the path falls
// back to a relative Library/Application Support path.
TEST(SessionRegistry, DefaultFile) {
    struct Case {
        std::string name;
        MapEnvironment environment;
        std::string expected;
    };
    std::vector<Case> cases;
    cases.push_back({"state home", MapEnvironment{{"CORVANE_STATE_HOME", "/srv/state"}, {"HOME", "/home/dev"}},
                     "/srv/state/sessions.json"});
    // An empty value still counts as set and yields a bare file name rather than one with a
    // leading slash.
    cases.push_back(
        {"empty state home is the current folder", MapEnvironment{{"CORVANE_STATE_HOME", ""}}, "sessions.json"});
    cases.push_back({"relative state home", MapEnvironment{{"CORVANE_STATE_HOME", "state"}}, "state/sessions.json"});
    cases.push_back(
        {"application support", MapEnvironment{{"HOME", "/home/dev"}}, "/home/dev/.local/share/Corvane/sessions.json"});
    cases.push_back({"no home at all", MapEnvironment{}, "Library/Application Support/Corvane/sessions.json"});
    for (const auto& c : cases) {
        // Labels any failure with the case name, since every case runs through the same assertion.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(SessionRegistry::defaultFilePath(c.environment), c.expected);
    }
}

// Saves the sample and expects load to return an equal state.
TEST(SessionRegistry, RoundTripKeepsEveryFieldAndDate) {
    TemporaryFolder folder;
    const SessionRegistry registry{folder.file("sessions.json")};
    const SessionState state = sampleState();
    registry.save(state);
    const auto loaded = registry.load();
    ASSERT_TRUE(loaded.has_value());
    EXPECT_EQ(*loaded, state);
    // Checks one fractional date directly, so the .789 part is shown to survive encoding and
    // decoding.
    EXPECT_EQ(loaded->sessions.at("0c6f2d3e-6a1b-4a57-9f3e-2b8d7c1e5a90").lastActivity.millisecondsSince1970,
              1718000123456.789);

    // An empty state still loads as a value rather than nullopt. It is written as a
    // two-space-indented object with an empty sessions map and no trailing newline.
    registry.save(SessionState{});
    EXPECT_EQ(registry.load(), SessionState{});
    EXPECT_EQ(folder.read("sessions.json"), "{\n  \"sessions\": {}\n}");
}

// Pins the text layout. Keys are sorted, so the session id comes first and agent is its first key,
// lastActivity precedes lastPrompt, and queuedPermissions precedes status. Indentation is two
// spaces and forward slashes are written as \/.
TEST(SessionRegistry, WritesPrettySortedWithEscapedSlashes) {
    TemporaryFolder folder;
    const SessionRegistry registry{folder.file("sessions.json")};
    registry.save(sampleState());
    const std::string text = folder.read("sessions.json");
    EXPECT_TRUE(
        text.starts_with("{\n  \"sessions\": {\n    \"0c6f2d3e-6a1b-4a57-9f3e-2b8d7c1e5a90\": {\n      \"agent\": "))
        << text.substr(0, 200);
    EXPECT_NE(text.find(R"("cwd": "\/Users\/dev\/src\/corvane")"), std::string::npos);
    // Steps from each slash to the next and requires a backslash just before it. ASSERT stops at
    // the first offender, so the message names one position.
    for (std::size_t at = text.find('/'); at != std::string::npos; at = text.find('/', at + 1)) {
        ASSERT_EQ(text[at - 1], '\\') << "unescaped slash at " << at;
    }
    EXPECT_LT(text.find("\"lastActivity\""), text.find("\"lastPrompt\""));
    EXPECT_LT(text.find("\"queuedPermissions\""), text.find("\"status\""));
}

// save's second argument lists ids to leave out. An excluded id disappears from the loaded state,
// while an id that names no session changes nothing.
TEST(SessionRegistry, SaveLeavesOutExcludedSessions) {
    TemporaryFolder folder;
    const SessionRegistry registry{folder.file("sessions.json")};
    const SessionState state = sampleState();

    registry.save(state, {"rollout-codex"});
    SessionState expected = state;
    expected.sessions.erase("rollout-codex");
    EXPECT_EQ(registry.load(), expected);
    // Counts entries in the raw JSON as well, showing the exclusion happens in the written file
    // and not only on load.
    EXPECT_EQ(Json::parse(folder.read("sessions.json"))["sessions"].size(), 1u);

    registry.save(state, {"not-a-session"});
    EXPECT_EQ(registry.load(), state);
}

// Every folder level that save creates gets mode 0700, and the store itself gets 0600.
TEST(SessionRegistry, FileAndFolderModes) {
    TemporaryFolder folder;
    const SessionRegistry registry{folder.file("state/nested/sessions.json")};
    registry.save(sampleState());
    EXPECT_EQ(modeOf(folder.file("state")), 0700u);
    EXPECT_EQ(modeOf(folder.file("state/nested")), 0700u);
    EXPECT_EQ(modeOf(registry.filePath), 0600u);

    // An existing folder keeps its mode; a file that was readable by others becomes private.
    const std::string open = folder.file("open");
    // A pre-existing 0755 folder and a 0644 store show that save keeps an existing folder's mode
    // but narrows the file to 0600.
    FileSystem::createDirectories(open, 0755);
    const SessionRegistry other{open + "/sessions.json"};
    folder.write("open/sessions.json", "{}");
    FileSystem::setFileMode(other.filePath, 0644);
    other.save(sampleState());
    EXPECT_EQ(modeOf(open), 0755u);
    EXPECT_EQ(modeOf(other.filePath), 0600u);
    // After the save the folder holds only sessions.json, so nothing written on the way to the
    // final file is left behind.
    EXPECT_EQ(FileSystem::listFolder(open), std::vector<std::string>{"sessions.json"}) << "no temporary file left";
}

// A regular file where a parent folder belongs makes save throw SystemError.
TEST(SessionRegistry, SaveFailureLeavesTheOldFile) {
    TemporaryFolder folder;
    folder.write("blocked", "a file where a folder should be");
    EXPECT_THROW(SessionRegistry{folder.file("blocked/sessions.json")}.save(sampleState()), SystemError);

    const SessionRegistry registry{folder.file("sessions.json")};
    registry.save(sampleState());
    const std::string before = folder.read("sessions.json");
    SessionState unencodable = sampleState();
    // JSON has no value for infinity, so encoding this date fails. begin() picks whichever session
    // the map orders first, and either one is enough.
    unencodable.sessions.begin()->second.lastActivity = Date{std::numeric_limits<double>::infinity()};
    EXPECT_THROW(registry.save(unencodable), EncodeError);
    // The failed save must leave the earlier bytes exactly as they were.
    EXPECT_EQ(folder.read("sessions.json"), before);
}

// Decodes a stored fixture rather than the registry's own output, covering paths, fractional
// dates, queued permissions, the jump target's pid and a question receipt. It also checks that
// helpers such as queueCounter and title() work on the decoded values.
TEST(SessionRegistry, ReadsAStoredFile) {
    TemporaryFolder folder;
    const SessionRegistry registry{folder.write("sessions.json", fixture("sessions.json"))};
    const auto loaded = registry.load();
    ASSERT_TRUE(loaded.has_value());
    ASSERT_EQ(loaded->sessions.size(), 2u);
    const AgentSession& claude = loaded->sessions.at("0c6f2d3e-6a1b-4a57-9f3e-2b8d7c1e5a90");
    EXPECT_EQ(claude.cwd, "/Users/dev/src/corvane");
    EXPECT_EQ(claude.lastActivity, Date{1718000123456.789});
    EXPECT_EQ(claude.queueCounter(), "2 waiting");
    EXPECT_EQ(claude.queuedPermissions->front().target, "src/config.ts");
    EXPECT_EQ(claude.jumpTarget->agentPID, 48213);
    const AgentSession& codex = loaded->sessions.at("rollout-2024-06-10-codex");
    EXPECT_EQ(codex.questionReceipt->title(), "Exited before you answered");
    EXPECT_EQ(codex.titleExplicit, true);
}

// A store that cannot be read as a whole loads as nothing, says so once (privately), and is
// left for the next save to replace.
TEST(SessionRegistry, BadStoresLoadAsNothing) {
    const std::string good = fixture("sessions.json");
    std::string badRecord = good;
    // Corrupts one record by swapping a known status for an unknown one. The 16 is the length of
    // "needsAttention" with its quotes, so exactly that token is replaced.
    badRecord.replace(badRecord.find("\"needsAttention\""), 16, "\"needsAnswer\"");
    struct Case {
        std::string name;
        std::optional<std::string> contents;  // absent: no file at all
        bool logged;
    };
    // Every case but the missing file is logged exactly once, and a missing file stays silent. The
    // empty-object and bad-record cases show that a well-formed sessions object is required and
    // that one bad session rejects the whole file.
    const std::vector<Case> cases = {
        {"missing", std::nullopt, false},
        {"empty", "", true},
        {"empty object", "{}", true},
        {"truncated", good.substr(0, good.size() / 2), true},
        {"one bad record", badRecord, true},
        {"not an object", "[]", true},
        {"sessions not an object", R"({"sessions":[]})", true},
        {"invalid bytes", "{\"sessions\":{\"\xFF\":1}}", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TemporaryFolder folder;
        const std::string path = folder.file("sessions.json");
        if (c.contents) folder.write("sessions.json", *c.contents);
        // With revealPrivate false, the captured message shows <private> in place of the path and
        // the error. revealedMessage still carries the real path for the check below.
        Log::CapturingSink sink(/*revealPrivate=*/false);
        Log::ScopedSink guard(sink);

        // A fresh registry and folder per case keep each case's load and log independent.
        EXPECT_EQ(SessionRegistry{path}.load(), std::nullopt);

        const auto entries = sink.entries();
        ASSERT_EQ(entries.size(), c.logged ? 1u : 0u);
        if (c.logged) {
            EXPECT_EQ(entries[0].category, "session");
            EXPECT_EQ(entries[0].message, "ignoring corrupt session cache at <private>: <private>");
            EXPECT_NE(entries[0].revealedMessage.find(path), std::string::npos);
            // Comparing the file with what was written shows that load only reads and leaves
            // corrupt content for a later save to replace.
            EXPECT_EQ(folder.read("sessions.json"), *c.contents) << "loading never rewrites the file";
        } else {
            // For the missing case, load must not create the file either.
            EXPECT_FALSE(folder.exists("sessions.json"));
        }
    }
}

// A folder at the store path cannot be read as a file. Unlike corrupt content, this loads as
// nothing and logs nothing.
TEST(SessionRegistry, UnreadableStoreLoadsAsNothingSilently) {
    TemporaryFolder folder;
    FileSystem::createDirectories(folder.file("sessions.json"), 0700);  // a folder where the file should be
    Log::CapturingSink sink;
    Log::ScopedSink guard(sink);
    EXPECT_EQ(SessionRegistry{folder.file("sessions.json")}.load(), std::nullopt);
    EXPECT_TRUE(sink.entries().empty());
}

}  // namespace
}  // namespace corvane
