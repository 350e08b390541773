// The deny rules each agent session has been judged by. A deny rule once in force for a session
// holds for the rest of it, whatever becomes of its file afterwards: changed or reverted (git
// stash, git checkout), removed, moved with its project, refused for its owner or mode, or left
// behind when a worktree is cut off from its checkout. An agent must not lift a rule by what it
// does to the files around it, on purpose or by accident, as Claude Code keeps the hooks a
// session started with. Only a removal made through the store's own editing lifts a rule at once,
// for every session; a hand edit that removes one counts for the sessions that start after it.
// New rules count at once. A session's end is told over the same socket every program of the
// user can write to, so an end the agent could forge never lifts its rules, and a session that
// goes on after its end (resumed, or never really ended) is still held to them.
//
// What is kept is shared: each rule once, however many sessions met it, and each list of rules a
// session keeps once, however many sessions keep the same list; a session holds a reference to
// its list. It is bounded by its bytes (`maxBytes`: the texts, and a share for each entry that
// holds them; a session's id counts for at most a digest's length, however long the call made
// it), never by a count that calls could fill: a session that has met no deny rule takes
// no room, and no session has a cap of its own that calls made with its id could fill ahead of
// the user's later rules.
//
// When what is kept grows past the bound, room is made down to seven eighths of it, in this order:
//  1. sessions not judged for `idleSeconds` that keep no rule their files do not hold, decided
//     against the files as they are then (a rule's file, read as the store reads it): the least
//     recently judged first. Such a session loses nothing its files would not give it again at its
//     next call. Files are read only then, each once.
//  2. then the other sessions, the one started last first; a session lets go of the rules of the
//     file it met last first, and of the files it met first (its project's, as it started) last.
// So nothing a session keeps is pushed out by sessions started after it, however many there are
// and whatever they keep: forged session starts, calls without a session id (each a session of
// its own), sessions made to keep rules whose files were then removed. It can be pushed out only
// by what is kept for sessions started before it, by what it is made to meet itself, or, once it
// has gone unjudged for `idleSeconds`, while its files still hold all it keeps. An agent gets
// there by writing more than `maxBytes` of deny rules into policy files and having sessions meet
// them (sessions started before, whose ids it knows, or this one, which then lets go of the files
// it met last): an agent bent on defeating its companion, which the companion does not hold
// against (such an agent could as well end the companion, which keeps nothing after a restart).
// Sessions made ahead of one in number get there too, each holding a few hundred bytes: some
// hundred thousand calls, made before it started.
// The bound is the memory the companion gives this, and what such an agent must write to get
// past it.
//
// A copy shares what is kept, so the bridge's policy and the store the application edits the
// files through see the same sessions. Thread-safe.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "Foundation/Date.h"
#include "Policy/PolicyRule.h"

namespace corvane {

class SessionDenyRules {
public:
    // The most bytes kept for all sessions together.
    static constexpr std::size_t maxBytes = std::size_t{64} << 20;
    // How long a session goes unjudged before its place may go to others while its files still
    // hold every rule it keeps.
    static constexpr double idleSeconds = 24 * 60 * 60;

    // The deny rules the policy file of `origin` holds now, each with that origin (as the store
    // reads them); none when it cannot be read.
    using FileRules = std::function<std::vector<PolicyRule>(const PolicyRule::Origin& origin)>;

    // Keeping at most `bound` bytes.
    explicit SessionDenyRules(std::size_t bound = maxBytes);
    // A copy shares what is kept; what is kept is no part of a value.
    bool operator==(const SessionDenyRules&) const { return true; }

    // Notes `current`, the deny rules in force for the session at `now`, and returns the rules
    // the session met before that `current` no longer holds, in the order they were first met. A
    // rule is the same one when its text, its file and its folder are (see PolicyRule::Origin).
    // `fileRules` tells what a file holds when room must be made; without it every session is
    // taken to keep rules no file holds.
    std::vector<PolicyRule> keep(const std::string& session, const std::vector<PolicyRule>& current, Date now,
                                 const FileRules& fileRules = {}) const;
    // Lifts a rule removed through the store from `file`, for every session: `ruleText` is read
    // as a rule and compared by its canonical form, as the store's editing compares rules. Text
    // that is no rule lifts nothing.
    void lift(std::string_view file, std::string_view ruleText) const;

    // How many sessions keep rules.
    std::size_t sessionCount() const;
    // The bytes kept, as the bound counts them.
    std::size_t bytes() const;

private:
    struct State;
    std::shared_ptr<State> state_;
};

}  // namespace corvane
