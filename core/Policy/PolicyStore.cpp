#include "Policy/PolicyStore.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <utility>

#include "Foundation/FileInterface.h"
#include "Foundation/Locations.h"
#include "Foundation/Path.h"
#include "Foundation/SystemError.h"
#include "Policy/PolicyDocument.h"
#include "Policy/PolicyFile.h"
#include "Policy/PolicyParser.h"
#include "Policy/ProjectCheckout.h"

namespace corvane {

namespace {

// The mode a new project file gets: the default (0666 less the process's file-creation mask),
// never writable by others, as a project file must be to count. The mask is read where Linux
// shows it, since umask(2) can only read it by changing it for every thread at once; where it
// cannot be read the file is made private.
mode_t sharedFileMode() {
    mode_t mask = 077;
    try {
        const std::optional<std::string> status = FileInterface::real().readFile("/proc/self/status");
        const std::size_t field = status ? status->find("\nUmask:") : std::string::npos;
        if (field != std::string::npos) {
            mask = static_cast<mode_t>(std::strtoul(status->c_str() + field + 7, nullptr, 8)) & 0777;
        }
    } catch (const SystemError&) {
        // As above: private.
    }
    return 0666 & ~mask & ~(S_IWGRP | S_IWOTH);
}

}  // namespace

PolicyStore::PolicyStore(std::string globalFilePath, uid_t userId, PolicyFileCache cache)
    : globalFilePath(std::move(globalFilePath)), userId(userId), cache(std::move(cache)) {}

std::string PolicyStore::defaultGlobalFilePath(const Environment& environment) {
    if (auto folder = Locations::folderFromVariable(environment, policyHomeVariable)) {
        return Path::join(*folder, fileName);
    }
    return Path::join(Path::join(Locations::homeFolder(environment).value_or(""), Locations::kDotFolder), fileName);
}

std::string PolicyStore::projectFilePath(std::string_view projectRoot) {
    return Path::join(Path::join(projectRoot, Locations::kDotFolder), fileName);
}

std::vector<std::string> PolicyStore::projectRoots(const std::string& projectRoot, const FileInterface& files) {
    // A linked worktree keeps its main checkout's rules, which a file kept out of git (or
    // changed since the worktree was made) holds only there; its own file comes last.
    std::vector<std::string> roots;
    if (auto main = ProjectCheckout::mainCheckout(projectRoot, files)) roots.push_back(std::move(*main));
    roots.push_back(projectRoot);
    return roots;
}

PolicyStore::LoadResult PolicyStore::load(const std::optional<std::string>& projectRoot,
                                          const std::optional<std::string>& session) const {
    LoadResult result;
    result.policy = read(globalFilePath, std::nullopt, result.problems);
    if (projectRoot) {
        for (const std::string& root : projectRoots(*projectRoot)) {
            // The home folder as a project root names the global file itself: read it once.
            if (!isShared(root)) continue;
            result.policy = result.policy.merging(read(projectFilePath(root), root, result.problems));
        }
    }
    if (session) {
        // When room must be made, a file is read as it is then, by the rules it was read by here.
        const SessionDenyRules::FileRules fileRules = [this](const PolicyRule::Origin& origin) {
            std::vector<std::string> problems;
            return read(origin.file, origin.folder, problems).deny;
        };
        result.policy.keptDeny = sessions.keep(*session, result.policy.deny, cache.now(), fileRules);
    }
    return result;
}

PolicyStore::LoadResult PolicyStore::loadFile(const std::string& path) const {
    LoadResult result;
    result.policy = read(path, std::nullopt, result.problems);
    return result;
}

bool PolicyStore::add(std::string_view ruleText, PolicyRuleKind kind,
                      const std::optional<std::string>& projectRoot) const {
    const std::optional<std::string> root = editedProject(projectRoot);
    // A folder or file another user could have written is refused before the starter is written.
    std::optional<PolicyFolder> folder = folderForEdit(root, true);
    std::optional<std::string> text = folder->readText();
    if (!text) {
        ensureFile(*folder, root, isShared(root));
        text = folder->readText();
    }
    if (!text) throwSystemError(ENOENT, "read", fileFor(root));
    PolicyDocument document{*text};
    if (!document.insert(ruleText, kind)) return false;
    folder->replace(document.text);
    return true;
}

bool PolicyStore::appendAllowRule(std::string_view ruleText, const std::optional<std::string>& projectRoot) const {
    return add(ruleText, PolicyRuleKind::allow, projectRoot);
}

bool PolicyStore::remove(std::string_view ruleText, PolicyRuleKind kind,
                         const std::optional<std::string>& projectRoot) const {
    const std::optional<std::string> root = editedProject(projectRoot);
    std::optional<PolicyFolder> folder = folderForEdit(root, false);
    const std::optional<std::string> text = folder ? folder->readText() : std::nullopt;
    if (!text) return false;
    PolicyDocument document{*text};
    const bool gone = document.remove(ruleText, kind);
    // Copies the editor could delete are deleted even when the reader still finds another.
    if (document.text != *text) folder->replace(document.text);
    // The user took the rule out: the sessions that kept it are no longer held to it.
    if (gone && kind == PolicyRuleKind::deny) sessions.lift(fileFor(root), ruleText);
    return gone;
}

bool PolicyStore::writeTemplateIfMissing(const std::optional<std::string>& projectRoot) const {
    const std::optional<std::string> root = editedProject(projectRoot);
    std::optional<PolicyFolder> folder = folderForEdit(root, true);
    return ensureFile(*folder, root, isShared(root));
}

bool PolicyStore::writeGlobalTemplateIfMissing() const { return writeTemplateIfMissing(std::nullopt); }

std::optional<std::string> PolicyStore::editedProject(const std::optional<std::string>& projectRoot) {
    if (!projectRoot) return std::nullopt;
    return ProjectCheckout::project(*projectRoot);
}

std::string PolicyStore::fileFor(const std::optional<std::string>& projectRoot) const {
    return projectRoot ? projectFilePath(*projectRoot) : globalFilePath;
}

bool PolicyStore::isShared(const std::optional<std::string>& projectRoot) const {
    return projectRoot && projectFilePath(*projectRoot) != globalFilePath;
}

std::string_view PolicyStore::templateFor(const std::optional<std::string>& projectRoot) {
    return projectRoot ? projectTemplate : globalTemplate;
}

Policy PolicyStore::read(const std::string& path, const std::optional<std::string>& root,
                         std::vector<std::string>& problems) const {
    const auto parsed = [&](const std::optional<PolicyFile>& file, Date openedAt) {
        if (file) return *cache.policy(*file, openedAt);
        cache.forget(path);
        return Policy{};
    };
    Policy policy;
    try {
        const Date openedAt = cache.now();
        try {
            policy = parsed(root ? PolicyFile::openShared(path, userId) : PolicyFile::open(path), openedAt);
        } catch (const UntrustedPolicyFile& refused) {
            problems.push_back(path + ": " + refused.what());
            // Whoever could have written it, its deny rules can only make the policy stricter.
            Policy denyOnly;
            denyOnly.deny = parsed(PolicyFile::open(path), openedAt).deny;
            policy = std::move(denyOnly);
        }
    } catch (const PolicyParser::ParseError& error) {
        problems.push_back(path + ": " + error.description());
        return Policy{};
    } catch (const std::exception& error) {
        problems.push_back(path + ": " + error.what());
        return Policy{};
    }
    for (std::vector<PolicyRule>* rules : {&policy.allow, &policy.deny}) {
        for (PolicyRule& rule : *rules) rule.origin = PolicyRule::Origin{path, root};
    }
    return policy;
}

std::optional<PolicyFolder> PolicyStore::folderForEdit(const std::optional<std::string>& projectRoot,
                                                       bool create) const {
    std::optional<PolicyFolder> folder =
        isShared(projectRoot)
            ? PolicyFolder::openProject(projectFilePath(*projectRoot), userId, create, beforeWrite_.step)
            : PolicyFolder::openGlobal(globalFilePath, create, beforeWrite_.step);
    // Made a moment ago, and gone already.
    if (create && !folder) throwSystemError(ENOENT, "open", fileFor(projectRoot));
    return folder;
}

bool PolicyStore::ensureFile(PolicyFolder& folder, const std::optional<std::string>& projectRoot, bool shared) {
    // The global file gets the default mode, a project's one writable by its owner only, so that
    // it counts. A file (or link) that appeared meanwhile is kept.
    return folder.createIfAbsent(templateFor(projectRoot), shared ? std::optional(sharedFileMode()) : std::nullopt);
}

}  // namespace corvane
