/*
 * Tests StatusLineBridge::process, which reads the JSON a status-line command is handed, caches
 * its rate-limit windows and session name in two files, and can run a chained command given in
 * base64 and return that command's output. The fixture fixes the clock, so cached times compare
 * exactly with clock.now(). Its two process overloads differ only in the runner: with a
 * RecordingRunner the request is recorded and a prepared result returned, and without one the
 * command really runs in a shell. Each test calls process, then checks the returned bytes, the
 * files written or the recorded request.
 */
#include <gtest/gtest.h>

#include "Bridge/StatusLineBridge.h"
#include "Foundation/FileSystem.h"
#include "Sessions/SessionNameCache.h"
#include "Sessions/UsageSnapshot.h"
#include "Support/TemporaryFolder.h"

namespace corvane {
namespace {

// Always returns the date it was built with, so capturedAt and the time stored with a cached name
// equal clock.now().
class FixedClock final : public Clock {
public:
    explicit FixedClock(Date date) : date_(date) {}
    Date now() const override { return date_; }

private:
    Date date_;
};

// Records the one request it is given and answers with a prepared result.
class RecordingRunner final : public ProcessRunner {
public:
    explicit RecordingRunner(ProcessResult result) : result_(std::move(result)) {}
    // Every call appends the request and returns the same prepared result; requests is mutable
    // because run is const.
    ProcessResult run(const ProcessRequest& request) const override {
        requests.push_back(request);
        return result_;
    }
    mutable std::vector<ProcessRequest> requests;

private:
    ProcessResult result_;
};

// What Claude Code hands its status-line command (abridged to the keys around the ones read).
constexpr std::string_view kStatusLine =
    R"({"hook_event_name":"Status","session_id":"3c5e1f2a-77b0-4d5e-9a51-0c9d2b1e8f44",)"
    R"("session_name":"Fix login redirect","transcript_path":"/home/dev/.claude/projects/app/3c5e.jsonl",)"
    R"("cwd":"/home/dev/app","model":{"id":"claude-opus-4-1","display_name":"Opus"},)"
    R"("workspace":{"current_dir":"/home/dev/app","project_dir":"/home/dev/app"},"version":"1.0.80",)"
    R"("rate_limits":{"five_hour":{"used_percentage":42,"resets_at":1754006400},)"
    R"("seven_day":{"used_percentage":17.5,"resets_at":1754524800}}})";

// The chained command reaches process base64-encoded, so tests encode the plain command text
// first.
std::string b64(std::string_view command) { return Base64::encode(command); }

class StatusLineBridgeTest : public ::testing::Test {
protected:
    TemporaryFolder folder;
    // Both caches sit in a state subfolder of the temporary folder; the last test swaps these
    // paths for ones that cannot be written.
    std::string cachePath = folder.file("state/usage.json");
    std::string namesPath = folder.file("state/session-names.json");
    FixedClock clock{Date::fromMilliseconds(1754000000250)};

    Bytes process(std::string_view input, std::optional<std::string> chain) {
        return StatusLineBridge::process(bytesOf(input), cachePath, namesPath, chain, clock);
    }
    Bytes process(std::string_view input, std::optional<std::string> chain, const ProcessRunner& runner) {
        return StatusLineBridge::process(bytesOf(input), cachePath, namesPath, chain, clock, runner);
    }
};

TEST_F(StatusLineBridgeTest, WithoutAChainedCommandItCachesUsageAndNameAndPrintsNothing) {
    // With no chain the output is empty, yet both caches are still written.
    EXPECT_EQ(process(kStatusLine, std::nullopt), Bytes{});

    const auto usage = UsageSnapshot::load(cachePath);
    ASSERT_TRUE(usage);
    // used_percentage is kept as given (42, or 17.5 for seven_day), and resets_at is read as
    // seconds since the epoch.
    EXPECT_EQ(usage->fiveHour, (RateLimitWindow{42, Date::fromSeconds(1754006400)}));
    EXPECT_EQ(usage->sevenDay, (RateLimitWindow{17.5, Date::fromSeconds(1754524800)}));
    EXPECT_EQ(usage->capturedAt, clock.now());
    // The usage cache is written readable and writable by its owner only.
    EXPECT_EQ(FileSystem::fileMode(cachePath), 0600u);

    const auto names = SessionNameCache::load(namesPath).names;
    ASSERT_EQ(names.size(), 1u);
    EXPECT_EQ(names.at("3c5e1f2a-77b0-4d5e-9a51-0c9d2b1e8f44"),
              (SessionNameCache::Entry{"Fix login redirect", clock.now()}));
}

TEST_F(StatusLineBridgeTest, ANameIsRecordedOnlyFromATextSessionIdAndANonEmptyTextName) {
    struct Case {
        const char* name;
        std::string input;
        bool records;
    };
    // Only the first case records a name; the others lack a text id, lack a non-empty text name,
    // or are not a JSON object.
    const std::vector<Case> cases = {
        {"name without rate limits", R"({"session_id":"a1","session_name":"  spaced  "})", true},
        {"empty name", R"({"session_id":"a1","session_name":""})", false},
        {"no name", R"({"session_id":"a1"})", false},
        {"no id", R"({"session_name":"Refactor"})", false},
        {"numeric id", R"({"session_id":7,"session_name":"Refactor"})", false},
        {"null name", R"({"session_id":"a1","session_name":null})", false},
        {"array", R"([{"session_id":"a1","session_name":"Refactor"}])", false},
        {"not json", "session_id=a1", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts with no names file, so its existence afterwards reflects that case
        // alone.
        FileSystem::removeFile(namesPath);
        EXPECT_EQ(process(c.input, std::nullopt), Bytes{});
        EXPECT_EQ(folder.exists(namesPath), c.records);
        EXPECT_FALSE(folder.exists(cachePath));  // none of them carries a rate-limit window
    }
    FileSystem::removeFile(namesPath);
    process(cases[0].input, std::nullopt);
    // The recorded name keeps its surrounding spaces; no trimming happens.
    EXPECT_EQ(SessionNameCache::load(namesPath).names.at("a1").name, "  spaced  ");
}

TEST_F(StatusLineBridgeTest, TheChainedCommandRunsInTheShellWithTheSameInputAndAThreeSecondLimit) {
    ProcessResult result;
    result.started = true;
    result.exitStatus = 0;
    // Colour escapes and multi-byte text in the output must come back unchanged.
    result.standardOutput = bytesOf("\x1b[32mmain\x1b[0m ✓\n");
    RecordingRunner runner(result);
    const std::string command = "~/.claude/statusline.sh --compact | tr a-z A-Z";

    EXPECT_EQ(process(kStatusLine, b64(command), runner), result.standardOutput);
    ASSERT_EQ(runner.requests.size(), 1u);
    const ProcessRequest& request = runner.requests[0];
    EXPECT_EQ(request.executable, "/bin/sh");
    EXPECT_EQ(request.arguments, (std::vector<std::string>{"-c", command}));
    EXPECT_EQ(request.standardInput, bytesOf(kStatusLine));
    // The command gets a three-second limit, and a nullopt environment is passed to the runner.
    EXPECT_EQ(request.timeoutSeconds, 3);
    EXPECT_EQ(request.environment, std::nullopt);
}

TEST_F(StatusLineBridgeTest, OutputCountsWhateverWayTheCommandEnded) {
    struct Case {
        const char* name;
        ProcessResult result;
        Bytes expected;
    };
    // Output is returned for a nonzero exit and for a run ended at the deadline; a command that
    // never started gives empty output.
    const std::vector<Case> cases = {
        {"failed", {true, 1, std::nullopt, false, bytesOf("partial")}, bytesOf("partial")},
        {"ended at the deadline", {true, std::nullopt, SIGKILL, true, bytesOf("slow")}, bytesOf("slow")},
        {"could not start", {false, std::nullopt, std::nullopt, false, {}}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingRunner runner(c.result);
        EXPECT_EQ(process(kStatusLine, b64("status"), runner), c.expected);
    }
}

TEST_F(StatusLineBridgeTest, AChainedValueThatIsNoCommandRunsNothing) {
    struct Case {
        const char* name;
        std::string chain;
    };
    // Each value is refused before anything runs: invalid base64, missing padding, a space,
    // decoded bytes that are not UTF-8, or a zero byte (the length 16 keeps the NUL in the view).
    const std::vector<Case> cases = {
        {"not base64", "ZWNobyBoaQ=!"},
        {"missing padding", "ZWNobyBoaQ"},
        {"white space", "ZWNo byBoaQ=="},
        {"not UTF-8", Base64::encode(std::string_view("echo \xff\xfe"))},
        {"zero byte", Base64::encode(std::string_view("echo hi\0rm -rf ~", 16))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingRunner runner(ProcessResult{true, 0, std::nullopt, false, bytesOf("ran")});
        // A refused chain yields empty output and the runner is never called.
        EXPECT_EQ(process(kStatusLine, c.chain, runner), Bytes{});
        EXPECT_TRUE(runner.requests.empty());
    }
}

TEST_F(StatusLineBridgeTest, RealCommandsPassTheirOutputThroughByteForByte) {
    struct Case {
        const char* name;
        std::string command;
        Bytes expected;
    };
    const std::vector<Case> cases = {
        {"plain", "printf abc", bytesOf("abc")},
        {"binary", R"(printf '\000\001\377x')", Bytes{0x00, 0x01, 0xff, 'x'}},
        {"reads its input", "cat", bytesOf(kStatusLine)},
        {"fails after printing", "printf 'git: ?'; exit 3", bytesOf("git: ?")},
        {"never reads a large input", "printf ok", bytesOf("ok")},
    };
    // The input plus 512 KiB of spaces; "printf ok" never reads its standard input, so its output
    // must still come back whole.
    const std::string large = std::string(kStatusLine) + std::string(512 * 1024, ' ');
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Only the case whose command is "printf ok" gets the large input.
        const std::string_view input = c.command == "printf ok" ? std::string_view(large) : kStatusLine;
        EXPECT_EQ(process(input, b64(c.command)), c.expected);
    }
}

TEST_F(StatusLineBridgeTest, ARunawayCommandsOutputIsCapped) {
    // head writes 3,000,000 zero bytes, and the output must be cut to exactly maxChainOutputBytes,
    // so that limit is below 3,000,000.
    const Bytes output = process(kStatusLine, b64("head -c 3000000 /dev/zero"));
    EXPECT_EQ(output.size(), StatusLineBridge::maxChainOutputBytes);
}

TEST_F(StatusLineBridgeTest, ACacheThatCannotBeWrittenDoesNotTouchTheOutput) {
    // A plain file named blocker stands where the cache folder would go, so writing either cache
    // fails while the chained output must still be returned.
    folder.write("blocker", "a file where the state folder should be");
    cachePath = folder.file("blocker/usage.json");
    namesPath = folder.file("blocker/session-names.json");
    EXPECT_EQ(process(kStatusLine, b64("printf 'still here'")), bytesOf("still here"));
}

}  // namespace
}  // namespace corvane
