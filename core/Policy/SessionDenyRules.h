// The deny rules each agent session has been judged by. A deny rule once in force for a session
// holds for the rest of it, whatever becomes of its file afterwards: changed or reverted (git
// stash, git checkout), removed, moved with its project, refused for its owner or mode, or left
// behind when a worktree is cut off from its checkout. An agent must not lift a rule by what it
// does to the files around it, on purpose or by accident, as Claude Code keeps the hooks a
// session started with. Only a removal made through the store's own editing lifts a rule at once,
// for every session; a hand edit that removes one counts for the sessions that start after it.
// New rules count at once. What a session keeps stays until room is needed for sessions judged
// since: a session's end is told over the same socket every program of the user can write to,
// so an end the agent could forge never lifts its rules, and a session that goes on after its
// end (resumed, or never really ended) is still held to them.
//
// A copy shares what is kept, so the bridge's policy and the store the application edits the
// files through see the same sessions. Thread-safe.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "Policy/PolicyRule.h"

namespace corvane {

class SessionDenyRules {
public:
    // The most sessions kept at once; the one judged least recently makes room.
    static constexpr std::size_t maxSessions = 1024;
    // The most rules one session keeps; rules met beyond it count only while a file holds them.
    static constexpr std::size_t maxRulesPerSession = 4096;

    SessionDenyRules();
    // A copy shares what is kept; what is kept is no part of a value.
    bool operator==(const SessionDenyRules&) const { return true; }

    // Notes `current`, the deny rules in force for the session now, and returns the rules the
    // session met before that `current` no longer holds, in the order they were first met. A rule
    // is the same one when its text, its file and its folder are (see PolicyRule::Origin).
    std::vector<PolicyRule> keep(const std::string& session, const std::vector<PolicyRule>& current) const;
    // Lifts a rule removed through the store from `file`, for every session: `ruleText` is read
    // as a rule and compared by its canonical form, as the store's editing compares rules. Text
    // that is no rule lifts nothing.
    void lift(std::string_view file, std::string_view ruleText) const;
    // How many sessions are kept (for tests).
    std::size_t sessionCount() const;

private:
    struct State;
    std::shared_ptr<State> state_;
};

}  // namespace corvane
