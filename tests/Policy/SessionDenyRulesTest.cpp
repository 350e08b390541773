#include <gtest/gtest.h>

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

// A rule is the same one only with the same canonical text, file and folder.
TEST(SessionDenyRulesTest, KeepsEachRuleMetByItsTextFileAndFolder) {
    const SessionDenyRules kept;
    EXPECT_TRUE(
        kept.keep("s", {rule("Bash(a *)", "/g"), rule("Read(x/*)", "/p", "/p"), rule("Bash(b)", "/g")}).empty());
    EXPECT_TRUE(
        kept.keep("s", {rule("Bash(a  *)", "/g"), rule("Read(x/*)", "/p", "/p"), rule("Bash(b)", "/g")}).empty());
    EXPECT_EQ(texts(kept.keep("s", {rule("Bash(b)", "/p"), rule("Read(x/*)", "/q", "/p")})),
              (std::vector<std::string>{"Bash(a *)", "Read(x/*)", "Bash(b)"}));
    const std::vector<PolicyRule> gone = kept.keep("s", {});
    EXPECT_EQ(texts(gone), (std::vector<std::string>{"Bash(a *)", "Read(x/*)", "Bash(b)", "Bash(b)", "Read(x/*)"}));
    EXPECT_EQ(gone[1].origin, (PolicyRule::Origin{"/p", "/p"}));
    EXPECT_TRUE(kept.keep("other", {}).empty());
}

TEST(SessionDenyRulesTest, ALiftReachesEverySessionAndOnlyThatFilesRule) {
    const SessionDenyRules kept;
    const SessionDenyRules shared = kept;
    for (const std::string session : {"s1", "s2"})
        kept.keep(session, {rule("Bash(a *)", "/p"), rule("Bash(a *)", "/g")});
    shared.lift("/p", "Bash(a   *)");
    shared.lift("/p", "not a rule(");
    for (const std::string session : {"s1", "s2"}) {
        const std::vector<PolicyRule> gone = kept.keep(session, {});
        ASSERT_EQ(gone.size(), 1u) << session;
        EXPECT_EQ(gone[0].origin->file, "/g");
    }
}

TEST(SessionDenyRulesTest, WhatIsKeptIsBounded) {
    const SessionDenyRules kept;
    for (std::size_t i = 0; i <= SessionDenyRules::maxSessions; ++i) kept.keep("s" + std::to_string(i), {});
    EXPECT_EQ(kept.sessionCount(), SessionDenyRules::maxSessions);
    // The session judged least recently made room: "s0", not "s1", which is judged again first.
    kept.keep("s1", {rule("Bash(x)", "/g")});
    kept.keep("one more", {});
    EXPECT_EQ(kept.keep("s1", {}).size(), 1u);

    std::vector<PolicyRule> many;
    for (std::size_t i = 0; i <= SessionDenyRules::maxRulesPerSession; ++i) {
        many.push_back(rule("Bash(x" + std::to_string(i) + ")", "/g"));
    }
    kept.keep("big", many);
    EXPECT_EQ(kept.keep("big", {}).size(), SessionDenyRules::maxRulesPerSession);
}

// The bridge judges calls on its executor while the application edits rules on another thread.
TEST(SessionDenyRulesTest, ThreadsShareItSafely) {
    const SessionDenyRules kept;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&kept, t] {
            for (int i = 0; i < 200; ++i) {
                kept.keep("s" + std::to_string(i % 7), {rule("Bash(a" + std::to_string(t) + ")", "/g")});
                kept.lift("/g", "Bash(a" + std::to_string((t + 1) % 4) + ")");
            }
        });
    }
    for (std::thread& thread : threads) thread.join();
    EXPECT_LE(kept.sessionCount(), 7u);
}

}  // namespace
}  // namespace corvane
