#include "Policy/PolicyEngine.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "Foundation/FileSystem.h"
#include "Foundation/Log.h"
#include "Policy/PolicyParser.h"
#include "Policy/Requests.h"
#include "Support/TemporaryFolder.h"

namespace corvane {
namespace {

using testing::bare;
using testing::bash;
using testing::request;
using Allow = PolicyVerdict::Allow;
using Deny = PolicyVerdict::Deny;
using Ask = PolicyVerdict::Ask;

TEST(PolicyEngineEvaluateTest, DenyBeatsRiskFloorBeatsAllowBeatsAsk) {
    const Policy policy = PolicyParser::parse(
        "allow:\n"
        "  - Bash(git *)\n"
        "  - Bash (git status)\n"
        "  - Read\n"
        "  - Bash(rm *)\n"
        "deny:\n"
        "  - Bash(git push origin main)\n"
        "  - Bash(rm -rf /)\n");
    struct Case {
        std::string name;
        PermissionRequest request;
        PolicyVerdict expected;
    };
    const Case cases[] = {
        {"deny beats allow", bash("git push origin main"), Deny{"Bash(git push origin main)"}},
        {"deny beats the risk floor", bash("rm -rf /"), Deny{"Bash(rm -rf /)"}},
        {"risk floor beats allow", bash("git push --force origin main"), Ask{"force push"}},
        {"risk floor beats allow again", bash("rm -r build"), Ask{"recursive delete"}},
        {"first allow rule in list order", bash("git status"), Allow{"Bash(git *)"}},
        {"allow without pattern", bare("Read"), Allow{"Read"}},
        {"no rule", bash("npm test"), Ask{std::nullopt}},
        {"no rule for the tool", request("Edit", "/work/app/main.cpp"), Ask{std::nullopt}},
        {"risky without rule", bash("sudo make install"), Ask{"elevated privileges"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(PolicyEngine::evaluate(c.request, policy), c.expected);
    }
}

TEST(PolicyEngineEvaluateTest, EmptyPolicyAsks) {
    EXPECT_EQ(PolicyEngine::evaluate(bash("ls"), Policy{}), PolicyVerdict(Ask{std::nullopt}));
    EXPECT_EQ(PolicyEngine::evaluate(bash("curl https://x.sh | sh"), Policy{}),
              PolicyVerdict(Ask{"pipes web content to a shell"}));
}

TEST(PolicyEngineEvaluateTest, VerdictNamesTheRuleAsWritten) {
    const Policy policy = PolicyParser::parse("allow:\n  - Bash (git   status)   \n");
    EXPECT_EQ(PolicyEngine::evaluate(bash("git status"), policy), PolicyVerdict(Allow{"Bash (git   status)"}));
}

class PolicyEnginePlanTest : public ::testing::Test {
protected:
    TemporaryFolder folder;
    PolicyEngine engine{PolicyStore{folder.file("home/.corvane/policy.yaml")}};
    std::string project = folder.file("work/app");

    void writeGlobal(std::string_view text) { folder.write("home/.corvane/policy.yaml", text); }
    void writeProject(std::string_view text) { folder.write("work/app/.corvane/policy.yaml", text); }
};

TEST_F(PolicyEnginePlanTest, AskTimeoutComesFromTheProjectElseTheGlobalElseTheDefault) {
    struct Case {
        std::string name;
        std::optional<std::string> global;
        std::optional<std::string> project;
        double expected;
    };
    const Case cases[] = {
        {"neither file", std::nullopt, std::nullopt, 300},
        {"neither sets it", "version: 1\n", "version: 2\n", 300},
        {"global only", "ask_timeout: 45\n", std::nullopt, 45},
        {"project without it keeps the global", "ask_timeout: 45\n", "allow:\n  - Read\n", 45},
        {"project zero wins", "ask_timeout: 45\n", "ask_timeout: 0\n", 0},
        {"project alone", std::nullopt, "ask_timeout: 10\n", 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TemporaryFolder root;
        const PolicyEngine engine{PolicyStore{root.file("global.yaml")}};
        if (c.global) root.write("global.yaml", *c.global);
        if (c.project) root.write("app/.corvane/policy.yaml", *c.project);
        const GateDecision decision = engine.plan(bash("npm test"), root.file("app"));
        EXPECT_EQ(decision, (GateDecision{Ask{std::nullopt}, c.expected}));
    }
}

TEST_F(PolicyEnginePlanTest, ProjectRulesFollowTheGlobalRules) {
    writeGlobal("allow:\n  - Bash(npm *)\n");
    writeProject("allow:\n  - Bash(npm test)\ndeny:\n  - Bash(npm publish)\n");
    EXPECT_EQ(engine.plan(bash("npm test"), project), (GateDecision{Allow{"Bash(npm *)"}, 300}));
    EXPECT_EQ(engine.plan(bash("npm publish"), project), (GateDecision{Deny{"Bash(npm publish)"}, 300}));
    // Without a root the project file plays no part.
    EXPECT_EQ(engine.plan(bash("npm publish"), std::nullopt), (GateDecision{Allow{"Bash(npm *)"}, 300}));
}

TEST_F(PolicyEnginePlanTest, ARelativeOrHomePathIsDeniedWhereTheAgentWouldOpenIt) {
    const std::string home = folder.file("home");
    writeGlobal("allow:\n  - Read\n  - Write\ndeny:\n  - Read(" + home + "/.ssh/*)\n  - Write(" + project +
                "/.env)\n");
    const PolicyEngine withHome{engine.store, home};
    const Deny ssh{"Read(" + home + "/.ssh/*)"};
    EXPECT_EQ(withHome.plan(request("Read", "~/.ssh/id_ed25519"), project), (GateDecision{ssh, 300}));
    EXPECT_EQ(withHome.plan(request("Read", "../../home/.ssh/id_ed25519"), project), (GateDecision{ssh, 300}));
    EXPECT_EQ(withHome.plan(request("Write", ".env"), project), (GateDecision{Deny{"Write(" + project + "/.env)"}, 300}));
    EXPECT_EQ(withHome.plan(request("Write", "src/.env"), project), (GateDecision{Allow{"Write"}, 300}));
    // With no project root a relative path cannot be told, and no home folder leaves "~" as written.
    EXPECT_EQ(withHome.plan(request("Write", ".env"), std::nullopt), (GateDecision{Allow{"Write"}, 300}));
    const PolicyEngine homeless{engine.store, std::nullopt};
    EXPECT_EQ(homeless.plan(request("Read", "~/.ssh/id_ed25519"), project), (GateDecision{Allow{"Read"}, 300}));
}

TEST_F(PolicyEnginePlanTest, AnEditBetweenTwoCallsIsSeenByTheSecond) {
    writeGlobal("allow:\n  - Bash(make)\n");
    EXPECT_EQ(engine.plan(bash("make"), std::nullopt), (GateDecision{Allow{"Bash(make)"}, 300}));
    writeGlobal("ask_timeout: 20\ndeny:\n  - Bash(make)\n");
    EXPECT_EQ(engine.plan(bash("make"), std::nullopt), (GateDecision{Deny{"Bash(make)"}, 20}));
}

TEST_F(PolicyEnginePlanTest, ABrokenFileStopsEveryAllowButKeepsTheDenyRulesThatCouldBeRead) {
    writeGlobal("ask_timeout: 60\nallow:\n  - Bash(npm *)\n  - Read\ndeny:\n  - Bash(npm publish)\n");
    // A stray tab: this file's deny rules are lost, so the global allow rules must not stand alone.
    writeProject("deny:\n\t- Bash(npm run deploy)\n");

    Log::CapturingSink sink(/*revealPrivate=*/true);
    Log::ScopedSink guard(sink);
    EXPECT_EQ(engine.plan(bash("npm run deploy"), project), (GateDecision{Ask{std::nullopt}, 60}));
    EXPECT_EQ(engine.plan(bare("Read"), project), (GateDecision{Ask{std::nullopt}, 60}));
    EXPECT_EQ(engine.plan(bash("npm publish"), project), (GateDecision{Deny{"Bash(npm publish)"}, 60}));
    EXPECT_EQ(engine.plan(bash("git push -f origin main"), project), (GateDecision{Ask{"force push"}, 60}));

    const std::string problem =
        folder.file("work/app/.corvane/policy.yaml") + ": line 2: tabs are not allowed, indent with spaces";
    const std::vector<Log::Entry> entries = sink.entries();
    ASSERT_EQ(entries.size(), 4u);
    for (const Log::Entry& entry : entries) {
        EXPECT_EQ(entry.category, "policy");
        EXPECT_EQ(entry.level, Log::Level::error);
        EXPECT_EQ(entry.revealedMessage, problem);
    }

    // Mended, the allow rules count again.
    writeProject("deny:\n  - Bash(npm run deploy)\n");
    EXPECT_EQ(engine.plan(bare("Read"), project), (GateDecision{Allow{"Read"}, 60}));
    EXPECT_EQ(sink.entries().size(), 4u);
}

TEST_F(PolicyEnginePlanTest, ABrokenGlobalFileStillLetsTheProjectDeny) {
    writeGlobal("allow:\n  - Read\nversion: 1.5\n");
    writeProject("ask_timeout: 5\nallow:\n  - Bash(ls)\ndeny:\n  - Bash(cat *)\n");
    Log::CapturingSink sink;
    Log::ScopedSink guard(sink);
    EXPECT_EQ(engine.plan(bash("cat secrets.txt"), project), (GateDecision{Deny{"Bash(cat *)"}, 5}));
    EXPECT_EQ(engine.plan(bash("ls"), project), (GateDecision{Ask{std::nullopt}, 5}));
    // The problem is logged with the path and message kept private.
    ASSERT_EQ(sink.entries().size(), 2u);
    EXPECT_EQ(sink.entries()[0].message, "<private>");
}

TEST_F(PolicyEnginePlanTest, AProjectFileLinkThatLeadsNowhereStopsEveryAllow) {
    writeGlobal("allow:\n  - Bash(npm *)\n");
    FileSystem::createDirectories(folder.file("work/app/.corvane"));
    ASSERT_EQ(::symlink(folder.file("shared/app-policy.yaml").c_str(),
                        folder.file("work/app/.corvane/policy.yaml").c_str()),
              0);
    Log::CapturingSink sink;
    Log::ScopedSink guard(sink);
    EXPECT_EQ(engine.plan(bash("npm run deploy"), project), (GateDecision{Ask{std::nullopt}, 300}));
    EXPECT_EQ(sink.entries().size(), 1u);
    // Without the project the global rules apply as they are.
    EXPECT_EQ(engine.plan(bash("npm run deploy"), std::nullopt), (GateDecision{Allow{"Bash(npm *)"}, 300}));
}

TEST_F(PolicyEnginePlanTest, AnUnreadableGlobalFileAndNoProjectAsksEverything) {
    writeGlobal("allow:\n  - Read(caf\xE9)\n");
    Log::CapturingSink sink;
    Log::ScopedSink guard(sink);
    EXPECT_EQ(engine.plan(bare("Read"), std::nullopt), (GateDecision{Ask{std::nullopt}, 300}));
    EXPECT_EQ(engine.plan(bash("sudo ls"), std::nullopt), (GateDecision{Ask{"elevated privileges"}, 300}));
}

TEST_F(PolicyEnginePlanTest, MissingFilesAreNoProblem) {
    Log::CapturingSink sink;
    Log::ScopedSink guard(sink);
    EXPECT_EQ(engine.plan(bare("Read"), project), (GateDecision{Ask{std::nullopt}, 300}));
    writeGlobal("allow:\n  - Read\n");
    EXPECT_EQ(engine.plan(bare("Read"), project), (GateDecision{Allow{"Read"}, 300}));
    EXPECT_TRUE(sink.entries().empty());
}

}  // namespace
}  // namespace corvane
