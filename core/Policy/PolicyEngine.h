// Judges one permission request by the user's policy: deny rules first, then the guard of the
// policy's own files, then the risk floor, then allow rules, else the user is asked. `plan` looks
// at the policy files every time, so an edit counts from the next request; a file that has not
// changed is not parsed again.
#pragma once

#include <iosfwd>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>

#include "Foundation/Environment.h"
#include "Foundation/Locations.h"
#include "Policy/Policy.h"
#include "Policy/PolicyFileGuard.h"
#include "Policy/PolicyStore.h"
#include "Policy/TargetResolution.h"

namespace corvane {

class PermissionRequest;

class PolicyVerdict {
public:
    struct Allow {
        std::string rule;  // the allow rule's text as written in its file
        bool operator==(const Allow&) const = default;
    };
    struct Deny {
        std::string rule;  // the deny rule's text as written in its file
        // The file that held the rule when the agent session met it, for a rule the session
        // keeps although that file no longer holds it (see SessionDenyRules).
        std::optional<std::string> keptFrom{};
        bool operator==(const Deny&) const = default;
    };
    struct Ask {
        // Why the question is forced: the risk floor's reason, or the policy file guard's.
        std::optional<std::string> risk;
        // The call would change the policy (see PolicyFileGuard): it must not run without the
        // user, so where the agent would run it unasked it is denied instead.
        bool guarded = false;
        bool operator==(const Ask&) const = default;
    };
    using Case = std::variant<Allow, Deny, Ask>;

    PolicyVerdict(Case value);  // NOLINT(google-explicit-constructor): a case is a verdict
    template <class C>
    requires std::is_constructible_v<Case, C> &&(!std::is_same_v<std::decay_t<C>, Case>)PolicyVerdict(C value)
        : PolicyVerdict(Case(std::move(value))) {}  // NOLINT(google-explicit-constructor)

    const Case& value() const { return value_; }

    bool operator==(const PolicyVerdict&) const = default;
    // E.g. "deny Bash(rm *)", "ask (guarded: changes the permission policy)", for messages.
    std::string description() const;
    friend std::ostream& operator<<(std::ostream& stream, const PolicyVerdict& verdict);

private:
    Case value_;
};

struct GateDecision {
    PolicyVerdict verdict;
    // Seconds a request at the head of the queue waits before it is handed back to the agent's
    // own prompt; 0 or less arms no such timer.
    double askTimeout;

    bool operator==(const GateDecision&) const = default;
};

struct PolicyEngine {
    PolicyStore store;  // knows where the global policy file is, and keeps the files as parsed
    // The user's home folder, where a request's "~/…" path leads (deny rules cover it).
    std::optional<std::string> homeFolder = Locations::homeFolder(Environment::process());

    bool operator==(const PolicyEngine&) const = default;

    // The verdict of a policy on a request; no files, no clock. `context` tells where a relative
    // or "~" file path leads, so that deny rules cover it. `resolution`, worked out beforehand,
    // tells where the file really is once links are followed: deny rules also cover that place,
    // and an allow rule must cover it too. `guarded`, worked out beforehand by PolicyFileGuard
    // (which of the user's rules the call would change), asks the user with that kind's reason
    // whatever the risk floor and the allow rules say. A deny by one of the policy's kept rules
    // names the file it was kept from.
    static PolicyVerdict evaluate(const PermissionRequest& request, const Policy& policy,
                                  const PolicyRule::PathContext& context = {},
                                  const std::optional<TargetResolution>& resolution = std::nullopt,
                                  std::optional<PolicyFileGuard::Kind> guarded = std::nullopt);

    // Reads the global and the project's files as they are now (see PolicyStore::load) and
    // judges the request. Never fails: every problem with a file is logged and that file counts
    // as empty. While any file has a problem no allow verdict is given (the request is asked
    // instead); the deny rules that could be read still apply. The project root chooses the
    // files; a relative file path of the request is read in `workingFolder`, the folder the call
    // runs in (an agent's shell may have moved away from the project root), or in the project
    // root when that folder is not known as an absolute path; a rule's relative path is read in
    // the root of the project whose file holds it (see TargetResolution::foldersOf). A file's
    // path is followed through symbolic links on disk (see TargetResolution). A call that would
    // change the policy itself is asked, guarded (see PolicyFileGuard), the agent's own folders
    // as its environment names them among the guarded places. Given the agent session the call
    // belongs to, every deny rule the session met still holds (see SessionDenyRules).
    GateDecision plan(const PermissionRequest& request, const std::optional<std::string>& projectRoot,
                      const std::optional<std::string>& workingFolder = std::nullopt,
                      const std::optional<std::string>& session = std::nullopt,
                      const Locations::AgentFolderValues& agentFolders = {}) const;
};

}  // namespace corvane
