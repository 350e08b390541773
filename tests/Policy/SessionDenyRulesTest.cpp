#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "Policy/SessionDenyRules.h"

namespace corvane {
namespace {

PolicyRule rule(const std::string& text, const std::string& file, std::optional<std::string> folder = std::nullopt) {
    PolicyRule parsed = PolicyRule::parse(text);
    parsed.origin = PolicyRule::Origin{file, std::move(folder)};
    return parsed;
}

std::vector<std::string> texts(const std::vector<PolicyRule>& rules) {
    std::vector<std::string> out;
    for (const PolicyRule& rule : rules) out.push_back(rule.text);
    return out;
}

const Date kNow = Date::fromSeconds(1'700'000'000);

// Policy files as a test writes them: what each holds now, read as the store would read it.
struct Files {
    std::map<std::string, std::vector<std::string>> held;  // by file, the rule texts

    std::vector<PolicyRule> rules(const std::string& file) const {
        std::vector<PolicyRule> out;
        if (const auto found = held.find(file); found != held.end()) {
            for (const std::string& text : found->second) out.push_back(rule(text, file));
        }
        return out;
    }
    SessionDenyRules::FileRules reader() const {
        return [this](const PolicyRule::Origin& origin) { return rules(origin.file); };
    }
};

// A rule is the same one only with the same canonical text, file and folder.
TEST(SessionDenyRulesTest, KeepsEachRuleMetByItsTextFileAndFolder) {
    const SessionDenyRules kept;
    EXPECT_TRUE(
        kept.keep("s", {rule("Bash(a *)", "/g"), rule("Read(x/*)", "/p", "/p"), rule("Bash(b)", "/g")}, kNow).empty());
    EXPECT_TRUE(
        kept.keep("s", {rule("Bash(a  *)", "/g"), rule("Read(x/*)", "/p", "/p"), rule("Bash(b)", "/g")}, kNow).empty());
    EXPECT_EQ(texts(kept.keep("s", {rule("Bash(b)", "/p"), rule("Read(x/*)", "/q", "/p")}, kNow)),
              (std::vector<std::string>{"Bash(a *)", "Read(x/*)", "Bash(b)"}));
    const std::vector<PolicyRule> gone = kept.keep("s", {}, kNow);
    EXPECT_EQ(texts(gone), (std::vector<std::string>{"Bash(a *)", "Read(x/*)", "Bash(b)", "Bash(b)", "Read(x/*)"}));
    EXPECT_EQ(gone[1].origin, (PolicyRule::Origin{"/p", "/p"}));
    EXPECT_TRUE(kept.keep("other", {}, kNow).empty());
}

TEST(SessionDenyRulesTest, ALiftReachesEverySessionAndOnlyThatFilesRule) {
    const SessionDenyRules kept;
    const SessionDenyRules shared = kept;
    for (const std::string session : {"s1", "s2"})
        kept.keep(session, {rule("Bash(a *)", "/p"), rule("Bash(a *)", "/g")}, kNow);
    shared.lift("/p", "Bash(a   *)");
    shared.lift("/p", "not a rule(");
    for (const std::string session : {"s1", "s2"}) {
        const std::vector<PolicyRule> gone = kept.keep(session, {}, kNow);
        ASSERT_EQ(gone.size(), 1u) << session;
        EXPECT_EQ(gone[0].origin->file, "/g");
    }
    // A session left with nothing takes no room.
    shared.lift("/g", "Bash(a *)");
    EXPECT_EQ(kept.sessionCount(), 0u);
    EXPECT_EQ(kept.bytes(), 0u);
}

// Each rule is kept once and each list of rules once: many sessions judged by one policy cost
// little more than one, and what no session keeps any more is let go.
TEST(SessionDenyRulesTest, WhatSessionsKeepIsSharedAndCountedByItsBytes) {
    const SessionDenyRules kept;
    std::vector<PolicyRule> policy;
    for (int i = 0; i < 200; ++i)
        policy.push_back(rule("Bash(*secret-" + std::to_string(i) + std::string(200, 'x') + "*)", "/g"));
    kept.keep("first", policy, kNow);
    const std::size_t one = kept.bytes();
    EXPECT_GT(one, 200u * 400u);  // the texts, and the pattern beside them
    for (int i = 0; i < 999; ++i) kept.keep("session-" + std::to_string(i), policy, kNow);
    EXPECT_EQ(kept.sessionCount(), 1000u);
    EXPECT_LT(kept.bytes(), one + 999u * 200u);

    // Sessions that met nothing take no room.
    for (int i = 0; i < 100; ++i) kept.keep("empty-" + std::to_string(i), {}, kNow);
    EXPECT_EQ(kept.sessionCount(), 1000u);

    kept.lift("/g", policy[0].text);
    for (const PolicyRule& each : policy) kept.lift("/g", each.text);
    EXPECT_EQ(kept.sessionCount(), 0u);
    EXPECT_EQ(kept.bytes(), 0u);
}

// Once the rule's file dropped it, the session is held to it, however many sessions start after
// it and whatever they keep: room is made from them, and what is kept stays within the bound.
TEST(SessionDenyRulesTest, SessionsStartedLaterNeverPushOutWhatASessionKeeps) {
    struct Case {
        const char* name;
        std::function<void(const SessionDenyRules&, int, Files&)> start;  // starts the i-th session
    };
    const std::vector<Case> cases = {
        {"sessions whose files hold what they keep",
         [](const SessionDenyRules& kept, int i, Files& files) {
             kept.keep("forged-" + std::to_string(i), files.rules("/home/.corvane/policy.yaml"), kNow);
         }},
        {"sessions with long ids",
         [](const SessionDenyRules& kept, int i, Files& files) {
             kept.keep(std::string(4096, 'f') + std::to_string(i), files.rules("/home/.corvane/policy.yaml"), kNow);
         }},
        {"sessions that keep rules their files dropped",
         [](const SessionDenyRules& kept, int i, Files& files) {
             const std::string file = "/tmp/x" + std::to_string(i % 50) + "/.corvane/policy.yaml";
             const std::string id = "forged-" + std::to_string(i);
             files.held[file] = {"Bash(junk " + std::to_string(i) + std::string(300, 'j') + ")"};
             kept.keep(id, files.rules(file), kNow, files.reader());
             files.held.erase(file);
             kept.keep(id, files.rules(file), kNow, files.reader());
         }},
        {"sessions that met many rules",
         [](const SessionDenyRules& kept, int i, Files&) {
             std::vector<PolicyRule> many;
             for (int r = 0; r < 50; ++r)
                 many.push_back(rule("Bash(junk " + std::to_string(i) + "-" + std::to_string(r) + ")", "/tmp/j"));
             kept.keep("forged-" + std::to_string(i), many, kNow);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Files files;
        files.held["/home/.corvane/policy.yaml"] = {"Bash(rm -rf /*)"};
        files.held["/work/app/.corvane/policy.yaml"] = {"Bash(touch denied*)"};
        const std::size_t bound = 64 * 1024;
        const SessionDenyRules kept(bound);
        const auto inForce = [&files] {
            std::vector<PolicyRule> rules = files.rules("/home/.corvane/policy.yaml");
            for (PolicyRule& each : files.rules("/work/app/.corvane/policy.yaml")) rules.push_back(std::move(each));
            return rules;
        };
        kept.keep("s", inForce(), kNow, files.reader());
        files.held["/work/app/.corvane/policy.yaml"].clear();  // git stash
        ASSERT_EQ(texts(kept.keep("s", inForce(), kNow, files.reader())),
                  (std::vector<std::string>{"Bash(touch denied*)"}));
        int started = 0;
        while (started < 2000) {
            c.start(kept, started++, files);
            ASSERT_LE(kept.bytes(), bound);
        }
        EXPECT_LT(kept.sessionCount(), 2000u);
        EXPECT_EQ(texts(kept.keep("s", inForce(), kNow, files.reader())),
                  (std::vector<std::string>{"Bash(touch denied*)"}));
    }
}

// A session's id, however long the call that named it made it, takes the room of a short one: a
// few calls with ids as long as a hook call carries, made before the user's session, and then
// one of them made to meet one more rule, never push out what the user's session keeps.
TEST(SessionDenyRulesTest, LongSessionIdsTakeTheRoomOfShortOnes) {
    const std::size_t bound = std::size_t{1} << 20;
    const SessionDenyRules kept(bound);
    const std::vector<PolicyRule> bait{rule("Bash(true)", "/tmp/x/.corvane/policy.yaml")};
    std::vector<std::string> ids;
    for (int i = 0; i < 64; ++i) {
        const std::size_t left = bound - std::min(bound, kept.bytes());
        if (left < 4096) break;
        ids.push_back(std::to_string(i) + ":" + std::string(std::min<std::size_t>(left - 3000, 700'000), 'x'));
        kept.keep(ids.back(), bait, kNow);
    }
    EXPECT_LT(kept.bytes(), std::size_t{64} * 1024);

    const std::vector<PolicyRule> user{rule("Bash(touch denied*)", "/work/app/.corvane/policy.yaml")};
    kept.keep("s", user, kNow.addingSeconds(60));
    kept.keep(ids.front(), {bait[0], rule("Bash(" + std::string(4000, 'j') + ")", "/tmp/y/.corvane/policy.yaml")},
              kNow.addingSeconds(120));
    EXPECT_EQ(texts(kept.keep("s", {}, kNow.addingSeconds(180))), (std::vector<std::string>{"Bash(touch denied*)"}));
}

// A session made to meet more rules than the bound holds lets go of the files it met last, and
// keeps those it met first: a rule the user adds to the project's file later still holds once the
// file is reverted.
TEST(SessionDenyRulesTest, ASessionLetsGoOfTheFilesItMetLastFirst) {
    const std::size_t bound = 256 * 1024;
    const std::string project = "/work/app/.corvane/policy.yaml";
    const auto junk = [](int i) { return "Bash(junk-" + std::to_string(i) + std::string(1000, 'j') + ")"; };
    struct Case {
        const char* name;
        std::function<void(const SessionDenyRules&)> meet;  // makes "s" meet twice the bound of rules
    };
    const std::vector<Case> cases = {
        {"in one file, by one call",
         [&](const SessionDenyRules& kept) {
             std::vector<PolicyRule> crafted;
             for (int i = 0; crafted.size() * 1024 < 2 * bound; ++i)
                 crafted.push_back(rule(junk(i), "/tmp/x/.corvane/policy.yaml"));
             kept.keep("s", crafted, kNow);
         }},
        {"in a file each, by a call each",
         [&](const SessionDenyRules& kept) {
             for (std::size_t i = 0; i * 1024 < 2 * bound; ++i) {
                 const int n = static_cast<int>(i);
                 kept.keep("s", {rule(junk(n), "/tmp/x" + std::to_string(n) + "/.corvane/policy.yaml")}, kNow);
             }
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const SessionDenyRules kept(bound);
        kept.keep("s", {rule("Bash(touch denied*)", project)}, kNow);
        c.meet(kept);
        EXPECT_LE(kept.bytes(), bound);
        // The user adds a rule to the project's file; the agent reverts the file.
        kept.keep("s", {rule("Bash(touch denied*)", project), rule("Bash(curl *)", project)}, kNow);
        const std::vector<std::string> gone = texts(kept.keep("s", {}, kNow));
        ASSERT_GE(gone.size(), 2u);
        EXPECT_EQ(gone.front(), "Bash(touch denied*)");
        EXPECT_EQ(gone.back(), "Bash(curl *)");
        EXPECT_LE(kept.bytes(), bound);
    }
}

// Room is made first from sessions not judged for a day whose files still hold every rule they
// keep, then from the sessions started last: an idle session kept to a rule its file dropped
// stays.
TEST(SessionDenyRulesTest, IdleSessionsWhoseFilesHoldTheirRulesMakeRoomFirst) {
    Files files;
    const std::string project = "/work/app/.corvane/policy.yaml";
    files.held[project] = {"Bash(touch denied*)", "Bash(curl *)"};
    const std::size_t bound = 32 * 1024;
    const SessionDenyRules kept(bound);
    const Date later = kNow.addingSeconds(SessionDenyRules::idleSeconds + 1);
    kept.keep("idle-held", {rule("Bash(curl *)", project)}, kNow, files.reader());
    kept.keep("idle-kept", files.rules(project), kNow, files.reader());
    files.held[project] = {"Bash(curl *)"};
    kept.keep("idle-kept", files.rules(project), kNow, files.reader());
    kept.keep("recent", files.rules(project), later, files.reader());
    // New sessions fill the bound: the idle session whose file holds its rule goes, then the
    // sessions started last.
    for (int i = 0; i < 200; ++i) {
        kept.keep("new-" + std::to_string(i), {rule("Bash(x" + std::to_string(i) + ")", "/g")}, later, files.reader());
        ASSERT_LE(kept.bytes(), bound);
    }
    EXPECT_TRUE(kept.keep("idle-held", {}, later).empty());
    EXPECT_EQ(texts(kept.keep("idle-kept", {}, later)),
              (std::vector<std::string>{"Bash(touch denied*)", "Bash(curl *)"}));
    EXPECT_EQ(texts(kept.keep("recent", {}, later)), (std::vector<std::string>{"Bash(curl *)"}));
}

// The bridge judges calls on its executor while the application edits rules on another thread.
TEST(SessionDenyRulesTest, ThreadsShareItSafely) {
    const SessionDenyRules kept(16 * 1024);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&kept, t] {
            for (int i = 0; i < 200; ++i) {
                kept.keep("s" + std::to_string(i % 7), {rule("Bash(a" + std::to_string(t) + ")", "/g")}, kNow);
                kept.keep("many-" + std::to_string(t) + "-" + std::to_string(i),
                          {rule("Bash(b" + std::to_string(i) + ")", "/g")}, kNow);
                kept.lift("/g", "Bash(a" + std::to_string((t + 1) % 4) + ")");
            }
        });
    }
    for (std::thread& thread : threads) thread.join();
    EXPECT_LE(kept.bytes(), 16u * 1024u);
}

}  // namespace
}  // namespace corvane
