#include "Policy/PolicyRule.h"

#include <fnmatch.h>

#include <algorithm>
#include <array>

#include "Foundation/Text.h"
#include "PermissionRequest.h"

namespace corvane {

namespace {

template <class... Ts> struct Overloaded : Ts... { using Ts::operator()...; };
template <class... Ts> Overloaded(Ts...) -> Overloaded<Ts...>;

std::string reasonText(const PolicyRule::ParseError::Case& value) {
    using E = PolicyRule::ParseError;
    return std::visit(
        Overloaded{
            [](const E::MissingClosingParen&) -> std::string { return "missing a closing bracket"; },
            [](const E::EmptyPattern&) -> std::string {
                return "the brackets are empty — use `Tool` on its own, or `Tool(pattern)`";
            },
            [](const E::MalformedTool&) -> std::string { return "not a tool name — use `Tool` or `Tool(pattern)`"; },
            [](const E::Empty&) -> std::string { return "the rule is empty"; },
        },
        value);
}

// The tool whose subject is a shell command line.
constexpr std::string_view kShellTool = "Bash";

bool isToolName(std::string_view text) {
    if (text.empty()) return false;
    const std::u32string scalars = Text::scalars(text);
    return std::none_of(scalars.begin(), scalars.end(), [](char32_t c) { return Text::isWhiteSpace(c); });
}

const std::optional<std::string>& rawSubject(const PermissionRequest& request) {
    return request.target ? request.target : request.command;
}

// Texts that chain, pipe, redirect or substitute shell commands. A single "&" (a command sent
// to the background, followed by another) chains as surely as "&&" does.
constexpr std::array<std::string_view, 9> kCompoundMarkers = {"&&", "||", ";", "|", "$(", "`", ">", "<", "&"};

// Judged on the text as the agent sent it: collapsing would turn a line break into a space.
unsigned markersIn(std::string_view command) {
    unsigned found = 0;
    for (std::size_t i = 0; i < kCompoundMarkers.size(); ++i) {
        if (command.find(kCompoundMarkers[i]) != std::string_view::npos) found |= 1u << i;
    }
    return found;
}

bool hasLineBreak(std::string_view text) {
    const std::u32string scalars = Text::scalars(text);
    return std::any_of(scalars.begin(), scalars.end(), [](char32_t c) { return Text::isLineBreak(c); });
}

// True when the request holds a shell operator that the pattern does not hold itself. A
// collapsed pattern holds no line break, so a command of several lines is never covered.
bool compoundBeyond(std::string_view pattern, const PolicyRule::MatchInput& input) {
    if (input.severalLines) return true;
    for (std::size_t i = 0; i < kCompoundMarkers.size(); ++i) {
        if ((input.compoundMarkers & (1u << i)) != 0 && pattern.find(kCompoundMarkers[i]) == std::string_view::npos) {
            return true;
        }
    }
    return false;
}

bool globMatches(const std::string& pattern, const std::string& subject) {
    return ::fnmatch(pattern.c_str(), subject.c_str(), 0) == 0;
}

}  // namespace

PolicyRule::ParseError::ParseError(Case value) : value_(std::move(value)), description_(reasonText(value_)) {}

PolicyRule PolicyRule::parse(std::string_view text) {
    const std::string trimmed = Text::trimHorizontalWhiteSpace(text);
    if (trimmed.empty()) throw ParseError(ParseError::Empty{});

    const std::size_t open = trimmed.find('(');
    if (open == std::string::npos) {
        if (!isToolName(trimmed)) throw ParseError(ParseError::MalformedTool{std::string(text)});
        return PolicyRule{trimmed, trimmed, std::nullopt};
    }
    if (trimmed.back() != ')') throw ParseError(ParseError::MissingClosingParen{std::string(text)});
    std::string tool = Text::trimHorizontalWhiteSpace(std::string_view(trimmed).substr(0, open));
    if (!isToolName(tool)) throw ParseError(ParseError::MalformedTool{std::string(text)});
    std::string pattern = normalize(std::string_view(trimmed).substr(open + 1, trimmed.size() - open - 2));
    if (pattern.empty()) throw ParseError(ParseError::EmptyPattern{std::string(text)});
    return PolicyRule{trimmed, std::move(tool), std::move(pattern)};
}

std::string PolicyRule::canonicalText() const { return pattern ? tool + "(" + *pattern + ")" : tool; }

PolicyRule::MatchInput::MatchInput(const PermissionRequest& request)
    : toolName(request.toolName), subject(PolicyRule::subject(request)) {
    if (toolName != kShellTool) return;
    for (const std::optional<std::string>* text : {&rawSubject(request), &request.command}) {
        if (!*text) continue;
        compoundMarkers |= markersIn(**text);
        severalLines = severalLines || hasLineBreak(**text);
    }
}

bool PolicyRule::matches(const PermissionRequest& request, Use use) const {
    if (tool != request.toolName) return false;
    return matches(MatchInput(request), use);
}

bool PolicyRule::matches(const MatchInput& input, Use use) const {
    if (tool != input.toolName) return false;
    if (!pattern) return true;
    if (!input.subject) return false;
    if (use == Use::allow) {
        if (tool == kShellTool && compoundBeyond(*pattern, input)) return false;
        // The glob reads C strings: a NUL would cut the pattern or the subject short and let an
        // allow rule reach further than it reads.
        if (pattern->find('\0') != std::string::npos || input.subject->find('\0') != std::string::npos) return false;
    }
    return globMatches(*pattern, *input.subject);
}

std::string PolicyRule::normalize(std::string_view text) { return Text::collapseWhiteSpace(text); }

std::optional<std::string> PolicyRule::subject(const PermissionRequest& request) {
    const std::optional<std::string>& raw = rawSubject(request);
    if (!raw) return std::nullopt;
    return normalize(*raw);
}

std::string PolicyRule::exactRuleText(const PermissionRequest& request) {
    const std::optional<std::string> collapsed = subject(request);
    if (!collapsed) return request.toolName;
    std::string quoted;
    quoted.reserve(collapsed->size());
    for (char c : *collapsed) {
        if (c == '\\' || c == '*' || c == '?' || c == '[') quoted.push_back('\\');
        quoted.push_back(c);
    }
    return request.toolName + "(" + quoted + ")";
}

}  // namespace corvane
