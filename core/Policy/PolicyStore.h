// The permission policy files: one global file and, optionally, one per project. Finds them,
// reads and merges them (collecting a problem per file that cannot be used), creates a missing
// file from a commented starter text, and adds or removes single rules keeping the user's lines.
#pragma once

#include <sys/types.h>
#include <unistd.h>

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Foundation/Environment.h"
#include "Foundation/FileInterface.h"
#include "Policy/Policy.h"
#include "Policy/PolicyFileCache.h"
#include "Policy/PolicyFolder.h"
#include "Policy/PolicyRuleKind.h"
#include "Policy/SessionDenyRules.h"

namespace corvane {

struct PolicyStore {
    static constexpr std::string_view policyHomeVariable = "CORVANE_POLICY_HOME";
    static constexpr std::string_view fileName = "policy.yaml";

    // The starter global policy; written as it is, wherever the global file lives.
    static constexpr std::string_view globalTemplate =
        "# corvane policy\n"
        "#\n"
        "# The notch consults this file before interrupting you:\n"
        "#   deny rules   → auto-denied (the agent is told which rule)\n"
        "#   risk floor   → always asks, even if allowed (rm -rf, sudo, force push, …)\n"
        "#   allow rules  → auto-approved silently\n"
        "#   no match     → the notch asks you\n"
        "#\n"
        "# Rule syntax:  Tool            any use of the tool\n"
        "#               Tool(pattern)   glob on the command (Bash) or file path\n"
        "version: 1\n"
        "\n"
        "# Auto-defer to the agent's own prompt after this many seconds (0 = never).\n"
        "ask_timeout: 300\n"
        "\n"
        "allow:\n"
        "  # Read-only tools.\n"
        "  - Read\n"
        "  - Glob\n"
        "  - Grep\n"
        "  # Git introspection.\n"
        "  - Bash(git status)\n"
        "  - Bash(git diff)\n"
        "  - Bash(git diff *)\n"
        "  - Bash(git log *)\n"
        "\n"
        "deny:\n"
        "  # Hard bans — uncomment or add your own.\n"
        "  # - Bash(*rm -rf /*)\n"
        "  # - Bash(*production*)\n";

    // The starter project policy.
    static constexpr std::string_view projectTemplate =
        "# corvane project policy — merged over ~/.corvane/policy.yaml.\n"
        "# Project deny rules always beat global allow rules.\n"
        "version: 1\n"
        "\n"
        "allow:\n";

    struct LoadResult {
        Policy policy;
        // One per file that could not be used, in reading order: "<path>: <error text>".
        std::vector<std::string> problems;

        bool operator==(const LoadResult&) const = default;
    };

    std::string globalFilePath;  // the global policy file's path
    // The user whose project files count, besides root's: the one the companion runs as.
    uid_t userId = ::geteuid();
    // The files as last parsed, reused while they stay the same; no part of the value.
    mutable PolicyFileCache cache{};
    // The deny rules each agent session keeps; copies of the store share them.
    SessionDenyRules sessions{};

    explicit PolicyStore(std::string globalFilePath, uid_t userId = ::geteuid(), PolicyFileCache cache = {});

    bool operator==(const PolicyStore&) const = default;

    // "policy.yaml" in the folder CORVANE_POLICY_HOME names whenever it is set (even empty),
    // else "~/.corvane/policy.yaml".
    static std::string defaultGlobalFilePath(const Environment& environment = Environment::process());
    // ".corvane/policy.yaml" below the root, taken as it is.
    static std::string projectFilePath(std::string_view projectRoot);
    // The roots whose files judge the project at `projectRoot`, in reading order: its main
    // checkout when it is a linked git worktree (see ProjectCheckout), then the root itself.
    static std::vector<std::string> projectRoots(const std::string& projectRoot,
                                                 const FileInterface& files = FileInterface::real());

    // The global policy with the project's merged over it; the project file is skipped when it
    // is the global file. When the root is a linked git worktree of another checkout (see
    // ProjectCheckout), the main checkout's file is merged before the root's own: global, main
    // checkout, worktree, each over the ones before. A missing file counts as empty; a file that
    // cannot be read or parsed (a link that leads nowhere included) counts as empty and adds a
    // problem. A project file that another user could have written (see PolicyFile::openShared)
    // adds a problem and counts only its deny rules: a deny rule can only tighten. Every rule
    // carries its origin (its file, and for a project's file the root its relative paths are
    // read in). Given the agent session the policy is for, the deny rules the session met before
    // and no file holds any more are kept in `keptDeny` (see SessionDenyRules), and the rules in
    // force now are noted for the session. Never fails and never changes a file. A file is parsed
    // again only when it changed (see PolicyFileCache).
    LoadResult load(const std::optional<std::string>& projectRoot,
                    const std::optional<std::string>& session = std::nullopt) const;

    // One file's policy, by the same rules, read as a file of the user's own (as the global one).
    LoadResult loadFile(const std::string& path) const;

    // Adds the rule to the kind's block of the project file (with a root) or the global file,
    // creating a missing file from its starter text first (a project's file writable by its
    // owner only, so that it counts). False when the file already lists the rule or the text is
    // no valid rule (the file is then not rewritten). Every edit reads and writes through the
    // file's folder as it was opened (see PolicyFolder): a project's ".corvane" is checked as
    // reading checks it, and another folder or link given its name meanwhile is never written.
    // The global file reached through a link is rewritten where the link leads; a project's
    // file only when the link stays in its folder. Throws SystemError, and UntrustedPolicyFile
    // for a project's file or folder that another user could have written or swapped, or a link
    // out of a project's folder (nothing is written then). A root that is a linked git worktree
    // stands for its main checkout in every edit: the rule goes to the main checkout's file,
    // which judges every worktree of the project.
    bool add(std::string_view ruleText, PolicyRuleKind kind, const std::optional<std::string>& projectRoot) const;
    bool appendAllowRule(std::string_view ruleText, const std::optional<std::string>& projectRoot) const;

    // Removes every copy of the rule from the kind's blocks of the file `add` chooses. True
    // only when the file was rewritten and no longer lists the rule; false when there is no file
    // (none is created), no such rule, or the text is no valid rule. A deny rule so removed is
    // lifted at once for every session that kept it (see SessionDenyRules). Throws as `add`.
    bool remove(std::string_view ruleText, PolicyRuleKind kind, const std::optional<std::string>& projectRoot) const;

    // Writes the matching starter text when the file `add` chooses is missing; false when
    // something is already there. A project's starter is written only into a ".corvane" that
    // passes the check of reading, through the folder opened. Throws SystemError, and
    // UntrustedPolicyFile as `add`.
    bool writeTemplateIfMissing(const std::optional<std::string>& projectRoot) const;
    bool writeGlobalTemplateIfMissing() const;

protected:
    // Runs in an edit once the file's folder is open (and checked), just before each write takes
    // the file's name: nothing in the companion; a test's subclass steps in to change the folder
    // at that moment. No part of the value.
    struct BeforeWrite {
        PolicyFolder::Hook step;
        bool operator==(const BeforeWrite&) const { return true; }
    };
    BeforeWrite beforeWrite_{};

private:
    // The project an edit for the root concerns: the root's main checkout when it is a linked
    // worktree, else the root.
    static std::optional<std::string> editedProject(const std::optional<std::string>& projectRoot);
    std::string fileFor(const std::optional<std::string>& projectRoot) const;
    // Whether the file an edit of the scope concerns is a project's, in a folder others may share.
    bool isShared(const std::optional<std::string>& projectRoot) const;
    static std::string_view templateFor(const std::optional<std::string>& projectRoot);
    // One file's policy, its rules marked with their origin (a project's file read in `root`);
    // the empty one when it is missing or has a problem (then added), but for the deny rules of
    // a project's file refused for its owner or mode.
    Policy read(const std::string& path, const std::optional<std::string>& root,
                std::vector<std::string>& problems) const;
    // The folder of the file an edit of the scope concerns; with `create` made when missing,
    // else nothing when it is missing.
    std::optional<PolicyFolder> folderForEdit(const std::optional<std::string>& projectRoot, bool create) const;
    // Writes the scope's starter text into the folder when its file is missing; false when
    // something is there.
    static bool ensureFile(PolicyFolder& folder, const std::optional<std::string>& projectRoot, bool shared);
};

}  // namespace corvane
