#include "Policy/PolicyRule.h"

#include <fnmatch.h>
#include <locale.h>

#include <algorithm>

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

// Texts that chain, pipe, redirect or substitute shell commands.
enum CompoundMarker : std::size_t {
    kAndList,       // "&&"
    kOrList,        // "||"
    kSemicolon,     // ";"
    kPipe,          // "|"
    kSubstitution,  // "$("
    kBackQuote,     // "`"
    kOutput,        // ">"
    kInput,         // "<"
    // A single "&": a command sent to the background, followed by another, chains as surely
    // as "&&" does.
    kBackground,
    // "${" and "$[": an expansion that assigns a variable ("${a:=...}") and reads it again as a
    // prompt ("${a@P}") or as arithmetic (an array index, "$[a]") runs the command substitution
    // the value holds, and the value can be spelled without "$(" ("$'\x24(rm -rf ~)'").
    kParameterExpansion,
    kArithmetic,
    // "<(" and ">(" run a command, where a lone "<" or ">" only redirects: a pattern that spells
    // out a redirection must not cover a process substitution.
    kProcessSubstitution,
};

// "&&" is no "&", "||" is no "|": a pattern that spells out one must not cover the other. A
// longer run than two is read as both.
void countRun(PolicyRule::MarkerCounts& counts, std::size_t length, std::optional<CompoundMarker> single,
              CompoundMarker doubled) {
    if (length != 2 && single) ++counts[*single];
    if (length >= 2) ++counts[doubled];
}

// Stands for text a wildcard supplies in the literal reading of a pattern (see literalText).
constexpr char kAnyText = '\0';

// True when an odd run of backslashes stands before the character at `index`: the shell reads it
// as a plain character, so "\>&" is the text ">" sent to the background, not a redirection. A
// run that starts after a wildcard of a pattern may be one backslash longer in the command: not
// quoted.
bool quoted(std::string_view text, std::size_t index, bool pattern) {
    std::size_t backslashes = 0;
    while (backslashes < index && text[index - 1 - backslashes] == '\\') ++backslashes;
    if (pattern && backslashes < index && text[index - 1 - backslashes] == kAnyText) return false;
    return backslashes % 2 == 1;
}

// The text a pattern spells out, as the command must hold it: glob escapes undone ("\\" is one
// backslash, "\[" a "["), each wildcard or bracket expression read as `kAnyText`. Markers are
// counted on this, so that an exact rule counts what its own command holds ("$\[", "\\>&").
std::string literalText(std::string_view pattern) {
    std::string literal;
    literal.reserve(pattern.size());
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        const char c = pattern[i];
        if (c == '\\') {
            literal.push_back(i + 1 < pattern.size() ? pattern[++i] : kAnyText);
        } else if (c == '*' || c == '?') {
            literal.push_back(kAnyText);
        } else if (c == '[') {
            std::size_t j = i + 1;
            if (j < pattern.size() && (pattern[j] == '!' || pattern[j] == '^')) ++j;
            if (j < pattern.size() && pattern[j] == ']') ++j;
            const std::size_t close = pattern.find(']', j);
            if (close == std::string_view::npos) {
                literal.push_back(c);
            } else {
                literal.push_back(kAnyText);
                i = close;
            }
        } else {
            literal.push_back(c);
        }
    }
    return literal;
}

// How often the text holds each marker, judged on the text as the agent sent it (collapsing
// would turn a line break into a space) or as a pattern spells it out (`pattern`: the text is the
// pattern's literalText). An "&" that belongs to a redirection (">&", "<&", "&>") or to the pipe
// "|&" sends nothing to the background: a pattern such as "make * 2>&1" must not cover
// "make x & rm -rf ~ 2>&1".
PolicyRule::MarkerCounts markersIn(std::string_view text, bool pattern = false) {
    PolicyRule::MarkerCounts counts{};
    for (std::size_t i = 0; i < text.size();) {
        const char c = text[i];
        if (c == '&' || c == '|') {
            const std::size_t end = std::min(text.find_first_not_of(c, i), text.size());
            if (c == '|') {
                countRun(counts, end - i, kPipe, kOrList);
            } else {
                const bool afterOperator = i > 0 && (text[i - 1] == '<' || text[i - 1] == '>' || text[i - 1] == '|') &&
                                           !quoted(text, i - 1, pattern);
                const bool joined = afterOperator || (end < text.size() && text[end] == '>');
                countRun(counts, end - i, end - i == 1 && joined ? std::nullopt : std::optional(kBackground), kAndList);
            }
            i = end;
            continue;
        }
        switch (c) {
            case ';': ++counts[kSemicolon]; break;
            case '`': ++counts[kBackQuote]; break;
            case '>':
            case '<':
                ++counts[c == '>' ? kOutput : kInput];
                if (i + 1 < text.size() && text[i + 1] == '(') ++counts[kProcessSubstitution];
                break;
            case '$':
                if (i + 1 < text.size() && text[i + 1] == '(') ++counts[kSubstitution];
                if (i + 1 < text.size() && text[i + 1] == '{') ++counts[kParameterExpansion];
                if (i + 1 < text.size() && text[i + 1] == '[') ++counts[kArithmetic];
                break;
            default: break;
        }
        ++i;
    }
    return counts;
}

bool hasLineBreak(std::string_view text) {
    const std::u32string scalars = Text::scalars(text);
    return std::any_of(scalars.begin(), scalars.end(), [](char32_t c) { return Text::isLineBreak(c); });
}

// The shell splits words only at spaces and tabs; any other white space (a no-break space, say)
// stays inside a word while the collapsed subject reads a word break there, so "git log\u00A0x"
// reads as "git log x" but runs git with the argument "log\u00A0x", and a flag the pattern
// spells out after such a space reaches the program glued to another word.
bool hasBlankInsideAWord(std::string_view text) {
    const std::u32string scalars = Text::scalars(text);
    return std::any_of(scalars.begin(), scalars.end(), [](char32_t c) {
        return c != U' ' && c != U'\t' && Text::isWhiteSpace(c) && !Text::isLineBreak(c);
    });
}

// True when the request holds a shell operator more often than the pattern spells it out, so
// that a wildcard would have to cover one: "npm run * > /dev/null" covers one redirection, not
// "npm run x > ~/.bashrc > /dev/null". A collapsed pattern holds no line break, so a command of
// several lines is never covered.
bool compoundBeyond(std::string_view pattern, const PolicyRule::MatchInput& input) {
    if (input.severalLines || input.blankInsideAWord) return true;
    const PolicyRule::MarkerCounts spelledOut = markersIn(literalText(pattern), true);
    for (std::size_t kind = 0; kind < spelledOut.size(); ++kind) {
        if (input.compoundMarkers[kind] > spelledOut[kind]) return true;
    }
    return false;
}

// How many "/"-separated components of the text are "..": such a path can leave the folder a
// pattern names while still matching it ("*" crosses "/").
std::size_t parentStepsIn(std::string_view path) {
    std::size_t steps = 0;
    std::size_t start = 0;
    while (start <= path.size()) {
        std::size_t end = path.find('/', start);
        if (end == std::string_view::npos) end = path.size();
        if (path.substr(start, end - start) == "..") ++steps;
        start = end + 1;
    }
    return steps;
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

// Globs match bytes: the calling thread is switched to the C locale for the match, so a host
// application that sets a UTF-8 locale cannot make "?" or "[...]" take whole characters.
bool globMatches(const std::string& pattern, const std::string& subject) {
    static const locale_t cLocale = ::newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    const locale_t previous = ::uselocale(cLocale);
    const bool matched = ::fnmatch(pattern.c_str(), subject.c_str(), 0) == 0;
    ::uselocale(previous);
    return matched;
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
    : toolName(request.toolName), subject(PolicyRule::subject(request)) {
    if (request.target) {
        parentSteps = parentStepsIn(*request.target);
        climbsPastIdle = parentSteps > 0 && climbsPastIdleStep(*request.target);
    }
    if (request.target && subject && toolName != kShellTool && !VoiceActionCatalog::isVoiceTool(toolName)) {
        plainTarget = plainPath(*subject, context);
        if (plainTarget == subject) plainTarget.reset();
    }
    if (toolName != kShellTool) return;
    for (const std::optional<std::string>* text : {&rawSubject(request), &request.command}) {
        if (!*text) continue;
        const MarkerCounts counts = markersIn(**text);
        for (std::size_t kind = 0; kind < counts.size(); ++kind) {
            compoundMarkers[kind] = std::max(compoundMarkers[kind], counts[kind]);
        }
        severalLines = severalLines || hasLineBreak(**text);
        blankInsideAWord = blankInsideAWord || hasBlankInsideAWord(**text);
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
        // "Edit(/repo/src/*)" must not allow "/repo/src/../../home/me/.bashrc", and a step the
        // pattern spells out covers one step, not more a wildcard would supply.
        if (input.parentSteps > parentStepsIn(*pattern)) return false;
        if (input.climbsPastIdle && !climbsPastIdleStep(*pattern)) return false;
        // The glob reads C strings: a NUL would cut the pattern or the subject short and let an
        // allow rule reach further than it reads.
        if (pattern->find('\0') != std::string::npos || input.subject->find('\0') != std::string::npos) return false;
        return globMatches(*pattern, *input.subject);
    }
    return globMatches(*pattern, *input.subject) || (input.plainTarget && globMatches(*pattern, *input.plainTarget));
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
