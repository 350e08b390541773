/*
 * Tests the logging layer: shared per-category loggers, the placeholder renderer that hides
 * private values, sinks that receive entries, and ScopedSink, which installs a sink for its
 * lifetime. CapturingSink keeps each Entry with its redacted message and its revealed form, so
 * tests check both. Other cases cover the environment switch for revealing private data,
 * thread-safe logger creation and writing, skipping all work for a disabled level, and keeping the
 * default sink off standard output.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cstdio>
#include <latch>
#include <string>
#include <thread>
#include <vector>

#include "Foundation/Environment.h"
#include "Foundation/Log.h"
#include "Support/CapturingSink.h"

namespace corvane {
namespace {

const std::string kSessionPath = "/home/ada/.local/share/Corvane/sessions.json";
const std::string kDecodeError = "The data couldn’t be read because it isn’t in the correct format.";

// Each accessor returns the same logger on every call, and all of them share one subsystem.
TEST(LogTest, SharedLoggersCarryTheSubsystemAndTheirCategory) {
    struct Case {
        Log::Logger& (*logger)();
        const char* category;
    };
    const Case cases[] = {
        {Log::bridge, "bridge"},   {Log::session, "session"}, {Log::policy, "policy"}, {Log::migration, "migration"},
        {Log::widgets, "widgets"}, {Log::notch, "notch"},     {Log::app, "app"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.category);
        EXPECT_EQ(c.logger().subsystem(), "com.corvane.app");
        EXPECT_EQ(c.logger().category(), c.category);
        EXPECT_EQ(&c.logger(), &c.logger());
    }
}

// The latch releases both threads together, so both may reach Log::policy on first use; both must
// see one instance, the same as a later call.
TEST(LogTest, TwoThreadsReachingALoggerFirstGetTheSameOne) {
    std::latch start(2);
    std::array<Log::Logger*, 2> seen{};
    auto reach = [&](std::size_t index) {
        start.arrive_and_wait();
        seen[index] = &Log::policy();
    };
    std::thread first(reach, 0);
    std::thread second(reach, 1);
    first.join();
    second.join();
    EXPECT_NE(seen[0], nullptr);
    EXPECT_EQ(seen[0], seen[1]);
    EXPECT_EQ(seen[0], &Log::policy());
}

TEST(LogTest, CorruptStoreMessageKeepsPathAndErrorPrivate) {
    Log::CapturingSink sink;
    Log::ScopedSink guard(sink);
    Log::session().error("ignoring corrupt session cache at %{private}s: %{private}s",
                         {Log::privateValue(kSessionPath), Log::privateValue(kDecodeError)});

    // Entry fields: subsystem, category, level, the redacted message, then the message with
    // private values shown.
    const std::vector<Log::Entry> expected{{
        "com.corvane.app",
        "session",
        Log::Level::error,
        "ignoring corrupt session cache at <private>: <private>",
        "ignoring corrupt session cache at " + kSessionPath + ": " + kDecodeError,
    }};
    EXPECT_EQ(sink.entries(), expected);
}

// With revealPrivate set, the published message already shows private values, so it equals
// revealedMessage.
TEST(LogTest, SinkThatRevealsPrivateDataPublishesTheValues) {
    Log::CapturingSink sink(/*revealPrivate=*/true);
    Log::ScopedSink guard(sink);
    Log::migration().error("could not migrate %{private}s — %{private}s",
                           {Log::privateValue("/home/ada/.oldname"), Log::privateValue("Permission denied")});

    const auto entries = sink.entries();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].category, "migration");
    EXPECT_EQ(entries[0].message, "could not migrate /home/ada/.oldname — Permission denied");
    EXPECT_EQ(entries[0].revealedMessage, entries[0].message);
}

// Only the exact text "1" enables revealing; "0", empty, "true", " 1" and "11" all leave it off.
TEST(LogTest, PrivateDataIsEnabledOnlyByTheValueOne) {
    struct Case {
        const char* value;  // nullptr: unset
        bool enabled;
    };
    const Case cases[] = {
        {nullptr, false}, {"1", true}, {"0", false}, {"", false}, {"true", false}, {" 1", false}, {"11", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value ? c.value : "(unset)");
        MapEnvironment environment;
        if (c.value) {
            environment.set("CORVANE_LOG_PRIVATE", c.value);
        }
        EXPECT_EQ(Log::isPrivateDataEnabled(environment), c.enabled);
        EXPECT_EQ(Log::SyslogSink(environment).revealsPrivateData(), c.enabled);
    }
}

// The line prefixes "[subsystem:category]" to the redacted message; revealedMessage, here
// "unused", never reaches it.
TEST(LogTest, SyslogLineNamesSubsystemAndCategory) {
    const Log::Entry entry{"com.corvane.app", "policy", Log::Level::error,
                           "ignoring corrupt gate log at <private>: <private>", "unused"};
    EXPECT_EQ(Log::SyslogSink::line(entry),
              "[com.corvane.app:policy] ignoring corrupt gate log at <private>: <private>");
}

// %{private}s hides any value unless reveal is set, and %{public}s shows only values marked
// public. %% yields %, other directives stay literal, a missing value renders empty, extra values
// are dropped, and value text is never read as a format.
TEST(LogTest, RenderingPlaceholders) {
    struct Case {
        const char* name;
        const char* format;
        std::vector<Log::LogValue> values;
        bool reveal;
        const char* expected;
    };
    const Case cases[] = {
        {"public value in public slot", "tool %{public}s", {Log::publicValue("Bash")}, false, "tool Bash"},
        {"private value in public slot", "at %{public}s", {Log::privateValue("/etc")}, false, "at <private>"},
        {"public value in private slot", "at %{private}s", {Log::publicValue("/etc")}, false, "at <private>"},
        {"revealed", "at %{private}s", {Log::privateValue("/etc")}, true, "at /etc"},
        {"percent escape", "100%% of %{public}s", {Log::publicValue("rules")}, false, "100% of rules"},
        {"other directives stay literal", "%d %s %{private}d", {}, false, "%d %s %{private}d"},
        {"missing value renders nothing", "a %{private}s b", {}, false, "a  b"},
        {"extra values dropped",
         "only %{public}s",
         {Log::publicValue("one"), Log::publicValue("two")},
         false,
         "only one"},
        {"values are not formats", "%{public}s", {Log::publicValue("%{private}s %%")}, false, "%{private}s %%"},
        {"message alone", "%{private}s", {Log::privateValue("bad rule on line 3")}, false, "<private>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Log::render(c.format, c.values, c.reveal), c.expected);
    }
}

// Counts what a logger asks of its sink, to show a disabled level builds nothing.
class DisabledSink final : public Log::Sink {
public:
    // Reports every level as disabled; the counters record whether a logger still asks for privacy
    // or writes.
    bool isEnabled(Log::Level) const override { return false; }
    bool revealsPrivateData() const override {
        ++asked;
        return false;
    }
    void write(const Log::Entry&) override { ++written; }

    // mutable because revealsPrivateData is const; both counters are atomics, so counting is safe
    // from any thread.
    mutable std::atomic<int> asked{0};
    std::atomic<int> written{0};
};

TEST(LogTest, DisabledLevelBuildsAndWritesNothing) {
    DisabledSink sink;
    Log::ScopedSink guard(sink);
    // With the level off, the logger asks no privacy question and writes nothing, so neither
    // counter moves.
    EXPECT_FALSE(Log::policy().isErrorEnabled());
    Log::policy().error("%{private}s", {Log::privateValue("unknown tool in rule")});
    EXPECT_EQ(sink.asked.load(), 0);
    EXPECT_EQ(sink.written.load(), 0);
}

// Guards nest: destroying the inner one reinstates the outer sink, so "inner" reaches only the
// inner sink.
TEST(LogTest, ScopedSinkRestoresThePreviousSink) {
    Log::CapturingSink outer;
    Log::ScopedSink outerGuard(outer);
    {
        Log::CapturingSink inner;
        Log::ScopedSink innerGuard(inner);
        EXPECT_TRUE(Log::app().isErrorEnabled());
        Log::app().error("inner", {});
        EXPECT_EQ(inner.entries().size(), 1u);
    }
    Log::app().error("outer", {});
    const auto entries = outer.entries();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].message, "outer");
}

TEST(LogTest, MessagesFromManyThreadsAreAllCaptured) {
    Log::CapturingSink sink;
    Log::ScopedSink guard(sink);
    // 4 threads times 50 messages must give 200 entries, so none is lost.
    constexpr int kThreads = 4;
    constexpr int kMessages = 50;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([] {
            for (int i = 0; i < kMessages; ++i) {
                Log::widgets().error("ignoring corrupt clipboard cache at %{private}s: %{private}s",
                                     {Log::privateValue("/tmp/clipboard.json"), Log::privateValue("truncated")});
            }
        });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    const auto entries = sink.entries();
    ASSERT_EQ(entries.size(), static_cast<std::size_t>(kThreads * kMessages));
    for (const auto& entry : entries) {
        EXPECT_EQ(entry.message, "ignoring corrupt clipboard cache at <private>: <private>");
    }
}

// Standard output is the agents' reply channel; the default sink must stay off it.
TEST(LogTest, DefaultSinkWritesNothingToStandardOutput) {
    // mkstemp replaces the Xs and opens the file. Standard output is redirected into it, a message
    // is logged, the original descriptor is restored, and the file must be empty. Flushing before
    // the redirect keeps earlier buffered output out of the capture.
    char path[] = "/tmp/corvane-log-stdout-XXXXXX";
    const int capture = ::mkstemp(path);
    ASSERT_GE(capture, 0);
    std::fflush(stdout);
    const int savedStdout = ::dup(STDOUT_FILENO);
    ASSERT_GE(savedStdout, 0);
    ASSERT_EQ(::dup2(capture, STDOUT_FILENO), STDOUT_FILENO);

    Log::session().error("ignoring corrupt session cache at %{private}s: %{private}s",
                         {Log::privateValue(kSessionPath), Log::privateValue(kDecodeError)});
    std::fflush(stdout);

    ::dup2(savedStdout, STDOUT_FILENO);
    ::close(savedStdout);
    struct stat info {};
    ASSERT_EQ(::fstat(capture, &info), 0);
    ::close(capture);
    ::unlink(path);
    EXPECT_EQ(info.st_size, 0);
}

}  // namespace
}  // namespace corvane
