// Where a request's file really is once symbolic links are followed. A rule reads the path as
// the agent wrote it, but a cloned repository can hold "src/config -> ~/.bashrc": an allow rule
// for "src/*" must then not cover the write, and a deny rule for "~/.bashrc" should.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "Foundation/FileInterface.h"
#include "Policy/PolicyRule.h"

namespace corvane {

class PermissionRequest;

struct TargetResolution {
    // The most links followed while resolving one path; more counts as a loop.
    static constexpr int maxLinks = 40;

    // Where one path leads on this file system.
    struct Location {
        std::optional<std::string> path;  // absolute, every link resolved; nothing when it cannot be told
        bool throughLink = false;         // a link was followed, or one could not be ruled out

        bool operator==(const Location&) const = default;
    };

    // The real location of an absolute path, read as the system opens it: every link resolved
    // where it stands, so "link/.." leaves the link's destination, not the link's folder. The
    // part below the last existing entry (a file a Write would create, or a folder above it) is
    // kept as written; a dangling link leads to its destination. A relative path, a NUL byte,
    // an entry that cannot be examined or more than `maxLinks` links cannot be told.
    // A path that reaches /proc, /dev/fd, /dev/stdin, /dev/stdout or /dev/stderr (as written or
    // through a link) names what the process that opens it has open, which is not told here.
    static Location locate(std::string_view absolutePath, const FileInterface& files = FileInterface::real());

    // Whether an absolute, tidied path is, or lies in, a place whose entries are the opening
    // process's own: /proc, /dev/fd, /dev/stdin, /dev/stdout, /dev/stderr.
    static bool namesAProcesssOwn(std::string_view tidiedPath);

    // The pattern with its leading literal folder (up to the last "/" before the first glob
    // character) resolved through links, "/work/app/*" -> "/mnt/data/work/app/*" when /work
    // leads to /mnt/data/work; a "~/" or relative folder is read in the home folder or the
    // working folder. Nothing when the pattern has no such folder, the folder cannot be
    // located, or nothing changes.
    static std::optional<std::string> resolvedPattern(std::string_view pattern, const PolicyRule::PathContext& context,
                                                      const FileInterface& files = FileInterface::real());

    // Every reading of the request's target: the path as the system opens it and, when it holds
    // a "..", the path tidied first, as a tool that tidies paths would open it.
    std::vector<std::string> realTargets;
    bool told = true;          // every reading could be resolved
    bool throughLink = false;  // some reading follows a link (or one could not be ruled out)
    // Patterns of the policy's rules for the request's tool, with their folder resolved, by the
    // pattern and the folder a relative pattern was read in (see foldersOf).
    std::map<std::pair<std::string, std::string>, std::string, std::less<>> resolvedPatterns;
    std::string toolName;
    // The root of the project the request belongs to.
    std::optional<std::string> projectRoot;

    // Looks at the file system now, each entry once however many rules share its folder; the
    // patterns resolved are those of a policy's allow and deny rules. `context` places the
    // request's own path (a relative one in the folder the call runs in, "~" in the home
    // folder); a rule's relative pattern is read in the folder of its origin, else in
    // `projectRoot` (see foldersOf). Nothing when the request's target is no file path (no
    // target, a shell command or a voice action).
    static std::optional<TargetResolution> of(const PermissionRequest& request, std::span<const PolicyRule> allow,
                                              std::span<const PolicyRule> deny, const PolicyRule::PathContext& context,
                                              const std::optional<std::string>& projectRoot = std::nullopt,
                                              const FileInterface& files = FileInterface::real());

    // The folders a rule's relative pattern is read in: its origin's folder, else the project
    // root; a deny rule read from another project's file (a linked worktree's main checkout)
    // also in the project root, as the worktree holds the same tree.
    std::vector<std::string> foldersOf(const PolicyRule& rule, PolicyRule::Use use) const;

    // Whether an allow rule that matches the path as written also covers where it leads: a rule
    // without pattern does, and so does any rule when no link is involved; otherwise the pattern
    // (or its resolved form) must match every real location, and one that cannot be told is
    // never covered.
    bool covers(const PolicyRule& rule) const;
    // Whether a deny rule matches a real location (as written or with its folder resolved).
    bool leadsInto(const PolicyRule& rule) const;

private:
    class Entries;

    static Location locateIn(std::string_view absolutePath, Entries& entries);
    static std::optional<std::string> resolvedPatternIn(std::string_view pattern,
                                                        const PolicyRule::PathContext& context, Entries& entries);
    bool matchesAt(const PolicyRule& rule, const PolicyRule::MatchInput& location, PolicyRule::Use use) const;

    // What matching reads of each real target, worked out once by `of`.
    std::vector<PolicyRule::MatchInput> realInputs_;
};

}  // namespace corvane
