#include "Policy/PolicyRule.h"

#include <algorithm>

#include "Foundation/Glob.h"
#include "Foundation/Overloaded.h"
#include "Foundation/Path.h"
#include "Foundation/Text.h"
#include "Model/PermissionRequest.h"
#include "Model/VoiceActionCatalog.h"

namespace corvane {

namespace {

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

// Free of white space, and of the quotes a policy file encloses a rule in: a quote there is a
// stray one ("- \"Bash(npm publish*)" with its closing quote missing), and a rule for a tool
// named "\"Bash" would silently cover nothing, a deny rule least of all.
bool isToolName(std::string_view text) {
    if (text.empty() || text.find_first_of("\"'") != std::string_view::npos) return false;
    const std::u32string scalars = Text::scalars(text);
    return std::none_of(scalars.begin(), scalars.end(), [](char32_t c) { return Text::isWhiteSpace(c); });
}

const std::optional<std::string>& rawSubject(const PermissionRequest& request) {
    return request.target ? request.target : request.command;
}

// How many "/"-separated components of the text are "..": such a path can leave the folder a
// pattern names while still matching it ("*" crosses "/").
std::size_t parentStepsIn(std::string_view path) {
    const std::vector<std::string_view> steps = Path::components(path);
    return static_cast<std::size_t>(std::count(steps.begin(), steps.end(), ".."));
}

// True when a ".." of the path comes after a "." or an empty step ("//"): a wildcard that
// supplies such a step lets a ".." the pattern spells out climb one step above the folder the
// pattern reads ("/work/app/./../shared/x" under "/work/app/*/../shared/*" is "/work/shared/x").
// A pattern that spells such a step out itself (an exact rule for that very path) still covers it.
bool climbsPastIdleStep(std::string_view path) {
    bool idle = false;
    std::size_t start = Path::isAbsolute(path) ? 1 : 0;
    while (start <= path.size()) {
        std::size_t end = path.find('/', start);
        if (end == std::string_view::npos) end = path.size();
        const std::string_view step = path.substr(start, end - start);
        if (step == ".." && idle) return true;
        idle = idle || step.empty() || step == ".";
        start = end + 1;
    }
    return false;
}

// The absolute, tidied path a file path names, when it can be told.
std::optional<std::string> plainPath(const std::string& path, const PolicyRule::PathContext& context) {
    const std::optional<std::string> full = context.absolute(path);
    if (!full) return std::nullopt;
    return Path::standardized(*full);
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

std::optional<std::string> PolicyRule::PathContext::absolute(std::string_view path) const {
    const auto usable = [](const std::optional<std::string>& folder) { return folder && Path::isAbsolute(*folder); };
    if (path == "~" || path.starts_with("~/")) {
        if (!usable(homeFolder)) return std::nullopt;
        return Path::join(*homeFolder, path.substr(1));
    }
    if (Path::isAbsolute(path)) return std::string(path);
    if (path.empty() || !usable(workingFolder)) return std::nullopt;
    return Path::join(*workingFolder, path);
}

std::string PolicyRule::canonicalText() const { return pattern ? tool + "(" + *pattern + ")" : tool; }

PolicyRule::MatchInput::MatchInput(const PermissionRequest& request, const PathContext& context)
    : toolName(request.toolName), subject(PolicyRule::subject(request)), shellCommand(runsShellCommand(request)) {
    if (request.target) {
        parentSteps = parentStepsIn(*request.target);
        climbsPastIdle = parentSteps > 0 && climbsPastIdleStep(*request.target);
    }
    if (request.target && subject && !shellCommand && !VoiceActionCatalog::isVoiceTool(toolName)) {
        plainTarget = plainPath(*subject, context);
        if (plainTarget == subject) plainTarget.reset();
    }
    if (!shellCommand) return;
    // A request judged on its target may still not carry a compound command.
    for (const std::optional<std::string>* text : {&rawSubject(request), &request.command}) {
        if (*text) shell.include(ShellCommand::shapeOf(**text));
    }
}

bool PolicyRule::matches(const PermissionRequest& request, Use use) const {
    if (tool != request.toolName && !(use == Use::deny && tool == shellToolName && runsShellCommand(request))) {
        return false;
    }
    return matches(MatchInput(request), use);
}

bool PolicyRule::matches(const MatchInput& input, Use use) const {
    // "Bash(rm *)" denies "rm x" whichever tool runs it.
    const bool coversShell = use == Use::deny && tool == shellToolName && input.shellCommand;
    if (tool != input.toolName && !coversShell) return false;
    if (!pattern) return true;
    if (!input.subject) return false;
    if (use == Use::allow) {
        // "npm run * > /dev/null" covers one redirection, not "npm run x > ~/.bashrc > /dev/null".
        if (input.shellCommand && !ShellCommand::covers(*pattern, input.shell)) return false;
        // "Edit(/repo/src/*)" must not allow "/repo/src/../../home/me/.bashrc", and a step the
        // pattern spells out covers one step, not more a wildcard would supply.
        if (input.parentSteps > parentStepsIn(*pattern)) return false;
        if (input.climbsPastIdle && !climbsPastIdleStep(*pattern)) return false;
        // The glob reads C strings: a NUL would cut the pattern or the subject short and let an
        // allow rule reach further than it reads.
        if (pattern->find('\0') != std::string::npos || input.subject->find('\0') != std::string::npos) return false;
        return Glob::matches(*pattern, *input.subject);
    }
    return Glob::matches(*pattern, *input.subject) ||
           (input.plainTarget && Glob::matches(*pattern, *input.plainTarget));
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
    return request.toolName + "(" + quotingGlob(*collapsed) + ")";
}

std::string PolicyRule::quotingGlob(std::string_view text) {
    std::string quoted;
    quoted.reserve(text.size());
    for (char c : text) {
        if (c == '\\' || c == '*' || c == '?' || c == '[') quoted.push_back('\\');
        quoted.push_back(c);
    }
    return quoted;
}

}  // namespace corvane
