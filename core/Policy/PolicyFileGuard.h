// The permission policy's own files are the user's to change. A call that would change them (a
// file-editing tool aimed at a policy folder, or a shell command that names one) is never
// approved by a rule and never runs without the user; reading them stays free.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "Policy/PolicyRule.h"

namespace corvane {

class PermissionRequest;

namespace PolicyFileGuard {

// Why the user is asked, in the place of the risk floor's reason.
inline constexpr std::string_view reason = "changes the permission policy";
// What the agent is told when it would make such a call without asking its user.
inline constexpr std::string_view refusal =
    "Denied by Corvane: the permission policy (a .corvane folder, or the folder of the global policy file) is "
    "edited by the user, not by the agent. If it needs a change, ask the user to make it.";

// What the agent is told when such a call was held for the user and no answer came (the time ran
// out, or the companion stopped): the agent is to ask its user itself, never to go on unasked.
inline constexpr std::string_view unanswered =
    "No decision from Corvane — this call would change the permission policy, which only you edit, so it needs "
    "your approval here";

// Whether the request would change the policy. A path is guarded when:
//  - one of its steps is ".corvane", in any letter case (as a file system that ignores case
//    opens it): every project's policy folder, with everything in it;
//  - it is the global policy file's folder (a relative path read in the current folder) or an
//    entry of it, or the folder of the project's ".corvane" (and of its main checkout's, when the
//    project is a linked git worktree) or an entry of it, each also where it really is once
//    links are followed; or where the global or a project's file really is.
//    Only the entries themselves: a folder that CORVANE_POLICY_HOME names may also hold other
//    things (the home folder), whose subfolders change no policy.
// A file-editing tool (see isFileEditingTool) is guarded when its target is: as written, read
// in `context` ("~" in the home folder, a relative path in the working folder) and tidied, or
// where its links lead (see TargetResolution::locate).
// A shell command is guarded when it runs in a guarded folder (`context`'s working folder, links
// followed), or when, once its quoting is undone (line continuations joined, every "'", "\"",
// backslash, and "$" before a quote dropped), it holds ".corvane" as a whole name (in any
// letter case, with no letter, digit, ".", "_", "-" or non-ASCII byte on either side) or the
// name CORVANE_POLICY_HOME, or one of its words names a guarded path: the command is cut into
// words at blanks and at ; & | < > ( ) ` { } , = :, and a word is read as a path, tidied: "~"
// at its start, and "$HOME" or "${HOME}" anywhere, in the home folder; a relative one in the
// working folder. A word with a pattern the shell would expand ("*", "?", "[") is guarded when a
// step of it matches ".corvane", or when it, or its folder, matches a guarded place (a leading
// "*" or "?" matching no leading ".", as the shell's own expansion).
// Every other tool, the reading ones included, is never guarded. Looks at the file system.
bool guards(const PermissionRequest& request, const std::string& globalFilePath,
            const std::optional<std::string>& projectRoot, const PolicyRule::PathContext& context);

}  // namespace PolicyFileGuard
}  // namespace corvane
