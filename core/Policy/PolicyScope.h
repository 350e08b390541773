// Which policy file a rule goes to: one project's file or the global one ("everywhere"), with
// the project folders the companion offers to choose from.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

namespace corvane {

class PolicyScope {
public:
    struct Project {
        std::string root;  // an absolute, standardized folder path
        bool operator==(const Project&) const = default;
    };
    struct Everywhere {
        bool operator==(const Everywhere&) const = default;
    };
    using Case = std::variant<Project, Everywhere>;

    PolicyScope(Case value);  // NOLINT(google-explicit-constructor): a case is a scope
    template <class C>
    requires std::is_constructible_v<Case, C> &&(!std::is_same_v<std::decay_t<C>, Case>)PolicyScope(C value)
        : PolicyScope(Case(std::move(value))) {}  // NOLINT(google-explicit-constructor)

    static PolicyScope everywhere() { return PolicyScope(Everywhere{}); }

    const Case& value() const { return value_; }
    // The root of a project scope; nothing for everywhere.
    std::optional<std::string> projectRoot() const;
    // "Everywhere", or the last component of the project's root ("/" for the root folder).
    std::string label() const;

    // A project scope for an existing folder given by an absolute path (surrounding separators
    // and line breaks ignored, the path standardized; a linked git worktree stands for its main
    // checkout, see ProjectCheckout); nothing for anything else, and for the folder that holds
    // the global policy file, which is never a project.
    static std::optional<PolicyScope> project(std::string_view path, std::string_view globalFile);

    // The project scopes to offer: the selected one, the remembered root, then the sessions'
    // folders, each kept once in order of first appearance, invalid ones dropped.
    static std::vector<PolicyScope> candidates(const PolicyScope& selected,
                                               const std::optional<std::string>& remembered,
                                               const std::vector<std::string>& sessions, std::string_view globalFile);

    bool operator==(const PolicyScope&) const = default;

private:
    Case value_;
};

}  // namespace corvane
