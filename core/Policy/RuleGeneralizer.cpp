#include "Policy/RuleGeneralizer.h"

#include <optional>
#include <string>

#include "Foundation/Path.h"
#include "Model/PermissionRequest.h"
#include "Model/ToolPhrase.h"
#include "Model/VoiceActionCatalog.h"
#include "Policy/PolicyRule.h"

namespace corvane::RuleGeneralizer {

namespace {

// Literal parts are quoted the way the exact rule text is, so a candidate covers no more
// than its summary names.
std::string literal(std::string_view text) { return PolicyRule::quotingGlob(text); }

std::string exactSummary(const PermissionRequest& request, const std::optional<std::string>& collapsed) {
    if (collapsed && !collapsed->empty()) {
        if (const VoiceAction* action = VoiceActionCatalog::action(request.toolName)) return action->exactRuleSummary;
        return request.toolName == shellToolName ? "Only this exact command" : "Only this file";
    }
    return "Any use of " + ToolPhrase::name(request.toolName);
}

// `raw` is the command as the agent sent it: collapsing would hide a line break.
std::vector<RuleCandidate> commandCandidates(std::string_view tool, std::string_view raw, std::string_view command) {
    for (std::string_view marker : compoundMarkers) {
        if (raw.find(marker) != std::string_view::npos || command.find(marker) != std::string_view::npos) return {};
    }
    std::vector<std::string_view> words;
    std::size_t start = 0;
    for (;;) {
        const std::size_t space = command.find(' ', start);
        words.push_back(
            command.substr(start, space == std::string_view::npos ? std::string_view::npos : space - start));
        if (space == std::string_view::npos) break;
        start = space + 1;
    }
    if (words.size() < 2) return {};

    // Prefixes never reach the first option word, and the whole command is never a prefix.
    std::size_t longest = 0;
    while (longest + 1 < words.size() && !words[longest].starts_with('-')) ++longest;
    // Every prefix repeats the command up to its end, so a long command of many words would
    // otherwise cost the square of its length; the longest prefixes come first and are kept.
    const std::size_t shortest = longest > maximumCommandPrefixes ? longest - maximumCommandPrefixes + 1 : 1;
    std::vector<RuleCandidate> result;
    for (std::size_t length = longest; length >= shortest && length > 0; --length) {
        const std::string_view last = words[length - 1];
        const std::string_view prefix =
            command.substr(0, static_cast<std::size_t>(last.data() - command.data()) + last.size());
        result.push_back(RuleCandidate{std::string(tool) + "(" + literal(prefix) + " *)",
                                       "Any `" + std::string(prefix) + "` command", false});
    }
    return result;
}

std::vector<RuleCandidate> pathCandidates(std::string_view tool, std::string_view path) {
    if (!path.starts_with('/')) return {};
    std::vector<RuleCandidate> result;
    const std::string folder = Path::parent(path);
    if (!folder.empty() && folder != "/") {
        result.push_back(RuleCandidate{std::string(tool) + "(" + literal(folder) + "/*)",
                                       "Any file in " + Path::lastComponent(folder) + "/", false});
    }
    if (const std::optional<std::string> extension = Path::extension(path)) {
        result.push_back(RuleCandidate{std::string(tool) + "(*." + literal(*extension) + ")",
                                       "Any ." + *extension + " file, anywhere", false});
    }
    return result;
}

bool coversItsRequest(const RuleCandidate& candidate, const PolicyRule::MatchInput& input) {
    try {
        return PolicyRule::parse(candidate.text).matches(input, PolicyRule::Use::allow);
    } catch (const PolicyRule::ParseError&) {
        return false;  // a tool name no rule can spell
    }
}

}  // namespace

std::vector<RuleCandidate> candidates(const PermissionRequest& request) {
    const std::optional<std::string> collapsed = PolicyRule::subject(request);
    std::vector<RuleCandidate> result{
        RuleCandidate{PolicyRule::exactRuleText(request), exactSummary(request, collapsed), true}};
    if (!collapsed || collapsed->empty()) return result;

    std::vector<RuleCandidate> broader;
    if (request.toolName == shellToolName) {
        const std::string& raw = request.target ? *request.target : *request.command;
        broader = commandCandidates(request.toolName, raw, *collapsed);
    } else {
        broader = pathCandidates(request.toolName, *collapsed);
    }
    // The allow matcher never covers some shapes beyond what a pattern spells out (a ".." step,
    // a line break other than a line feed): a broader rule that would not cover the very request
    // it is offered for would make "always allow" silently ask again, so it is not offered.
    const PolicyRule::MatchInput input(request);
    for (RuleCandidate& candidate : broader) {
        if (coversItsRequest(candidate, input)) result.push_back(std::move(candidate));
    }
    return result;
}

RuleCandidate recommended(const PermissionRequest& request) {
    std::vector<RuleCandidate> all = candidates(request);
    return all.size() >= 2 ? all[1] : all[0];
}

}  // namespace corvane::RuleGeneralizer
