// One permission rule, written "Tool" or "Tool(pattern)": its parsing, canonical form and
// matching, and the exact rule text that covers one request.
#pragma once

#include <cstddef>
#include <exception>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>

#include "Shell/ShellCommand.h"

namespace corvane {

class PermissionRequest;

struct PolicyRule {
    // Why a rule text is no rule. Each case carries the text exactly as it was passed in.
    class ParseError : public std::exception {
    public:
        struct MissingClosingParen {
            std::string text;
            bool operator==(const MissingClosingParen&) const = default;
        };
        struct EmptyPattern {
            std::string text;
            bool operator==(const EmptyPattern&) const = default;
        };
        struct MalformedTool {
            std::string text;
            bool operator==(const MalformedTool&) const = default;
        };
        struct Empty {
            bool operator==(const Empty&) const = default;
        };
        using Case = std::variant<MissingClosingParen, EmptyPattern, MalformedTool, Empty>;

        // Each case converts to its error, so a case can be thrown or compared as it is.
        ParseError(Case value);
        template <class C>
        requires(std::is_constructible_v<Case, C&&> && !std::is_same_v<std::remove_cvref_t<C>, Case> &&
                 !std::is_same_v<std::remove_cvref_t<C>, ParseError>) ParseError(C&& value)
            : ParseError(Case(std::forward<C>(value))) {}

        const Case& value() const { return value_; }
        // The reason shown to the user, e.g. "missing a closing bracket".
        const std::string& description() const { return description_; }
        const char* what() const noexcept override { return description_.c_str(); }

        bool operator==(const ParseError& other) const { return value_ == other.value_; }

    private:
        Case value_;
        std::string description_;
    };

    // How a rule is used decides how far its pattern reaches: as an allow rule for "Bash" it
    // never covers a compound command (operators, pipes, redirections, substitutions, several
    // lines) unless the pattern spells out that operator itself; as a deny rule it does. A deny
    // rule for "Bash" also covers every other tool's call that runs a shell command (see
    // runsShellCommand); an allow rule covers only calls of the tool it names, and reads the
    // command of any such call as it reads the shell tool's.
    enum class Use { allow, deny };

    // Where a rule was read (set by the store; a rule parsed from text alone has none).
    struct Origin {
        std::string file;  // the policy file's path
        // The folder a relative path of its pattern is read in: the root of the project whose
        // file holds it. None for the global file, whose relative paths are read in the root of
        // the project a request belongs to.
        std::optional<std::string> folder;

        bool operator==(const Origin&) const = default;
    };

    std::string text;                    // as written, horizontal white space trimmed
    std::string tool;                    // non-empty, free of white space and quotes
    std::optional<std::string> pattern;  // collapsed glob; absent covers every use of the tool
    std::optional<Origin> origin{};

    bool operator==(const PolicyRule&) const = default;

    // Throws ParseError.
    static PolicyRule parse(std::string_view text);

    // The tool name, then "(" + pattern + ")" when there is a pattern.
    std::string canonicalText() const;

    // Where a request's file path leads when it is relative or starts with "~": an agent opens
    // such a path in its working folder or the user's home folder.
    struct PathContext {
        std::optional<std::string> workingFolder;
        std::optional<std::string> homeFolder;

        // The absolute path a file path names for the agent ("~" in the home folder, a relative
        // path in the working folder), as written otherwise; nothing when the folder it needs is
        // not known as an absolute path.
        std::optional<std::string> absolute(std::string_view path) const;
    };

    // What matching reads of a request, worked out once, so that a list of rules can be tried
    // against a long command without reading the command again for every rule.
    struct MatchInput {
        explicit MatchInput(const PermissionRequest& request, const PathContext& context = {});

        std::string toolName;
        std::optional<std::string> subject;  // collapsed
        // The target file path written plainly ("~", a relative path, "//", "." and ".." worked
        // out) when that differs from the subject: a deny rule for a file covers every spelling
        // of its path, so "/home/me/./.ssh/id_rsa" cannot slip past "Read(/home/me/.ssh/*)".
        // A shell command is no path and has none.
        std::optional<std::string> plainTarget;
        bool shellCommand = false;    // the request runs a shell command (see runsShellCommand)
        ShellCommand::Shape shell;    // what a shell command holds beyond one program
        std::size_t parentSteps = 0;  // how many ".." steps the request's target path takes
        bool climbsPastIdle = false;  // one of them follows a "." or an empty step
    };

    bool matches(const PermissionRequest& request, Use use) const;
    bool matches(const MatchInput& input, Use use) const;

    // Runs of white space become one space, the ends are dropped.
    static std::string normalize(std::string_view text);
    // The request's target (even when empty), else its command, collapsed; absent with neither.
    static std::optional<std::string> subject(const PermissionRequest& request);
    // The rule that covers this request and no other: glob characters of the subject are
    // quoted with a backslash, so the rule matches the subject literally.
    static std::string exactRuleText(const PermissionRequest& request);
    // The text with every backslash, "*", "?" and "[" quoted by a backslash, so a glob matches
    // it literally.
    static std::string quotingGlob(std::string_view text);
};

}  // namespace corvane
