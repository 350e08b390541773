/*
 * Builds policy scopes, where a project scope holds a standardized folder root and the other case
 * means everywhere. project() checks and normalizes a given path, mapping a linked worktree to its
 * main checkout, and candidates() passes every offered path through it, so each listed scope is
 * valid and distinct.
 */
#include "Policy/PolicyScope.h"

#include <algorithm>

#include "Foundation/FileInterface.h"
#include "Foundation/Path.h"
#include "Foundation/Text.h"
#include "Policy/ProjectCheckout.h"

namespace corvane {

PolicyScope::PolicyScope(Case value) : value_(std::move(value)) {}

std::optional<std::string> PolicyScope::projectRoot() const {
    if (const auto* project = std::get_if<Project>(&value_)) return project->root;
    return std::nullopt;
}

std::string PolicyScope::label() const {
    if (const auto* project = std::get_if<Project>(&value_)) return Path::lastComponent(project->root);
    return "Everywhere";
}

std::optional<PolicyScope> PolicyScope::project(std::string_view path, std::string_view globalFile) {
    const std::string trimmed = Text::trimSeparatorsAndLineBreaks(path);
    // Empty input, a relative path, or anything that is not an existing directory is refused
    // before any standardizing.
    if (trimmed.empty() || trimmed.front() != '/' || !FileInterface::real().isDirectory(trimmed)) return std::nullopt;
    // A linked worktree's rules are its main checkout's (see PolicyStore::add).
    std::string root = ProjectCheckout::project(Path::standardized(trimmed));
    // The folder holding the global file is never a project, even when a checked path resolves to
    // it.
    if (root == Path::standardized(Path::parent(globalFile))) return std::nullopt;
    return PolicyScope(Project{std::move(root)});
}

std::vector<PolicyScope> PolicyScope::candidates(const PolicyScope& selected,
                                                 const std::optional<std::string>& remembered,
                                                 const std::vector<std::string>& sessions,
                                                 std::string_view globalFile) {
    std::vector<std::string> paths;
    if (auto root = selected.projectRoot()) paths.push_back(*root);
    if (remembered) paths.push_back(*remembered);
    paths.insert(paths.end(), sessions.begin(), sessions.end());

    std::vector<PolicyScope> scopes;
    for (const std::string& path : paths) {
        std::optional<PolicyScope> scope = project(path, globalFile);
        // Duplicates are found by scope equality, so a root reached from several sources appears
        // once, at its first position.
        if (scope && std::find(scopes.begin(), scopes.end(), *scope) == scopes.end()) scopes.push_back(*scope);
    }
    return scopes;
}

}  // namespace corvane
