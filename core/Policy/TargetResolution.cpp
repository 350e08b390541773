#include "Policy/TargetResolution.h"

#include <algorithm>
#include <cerrno>
#include <deque>

#include "Foundation/FileSystem.h"
#include "Foundation/Path.h"
#include "Model/PermissionRequest.h"
#include "Model/VoiceActionCatalog.h"
#include "Policy/Policy.h"

namespace corvane {

namespace {

// The tool whose target is a shell command, not a path.
constexpr std::string_view kShellTool = "Bash";

std::deque<std::string> stepsOf(std::string_view path) {
    std::deque<std::string> steps;
    std::size_t start = 0;
    while (start <= path.size()) {
        std::size_t end = path.find('/', start);
        if (end == std::string_view::npos) end = path.size();
        if (end > start) steps.emplace_back(path.substr(start, end - start));
        start = end + 1;
    }
    return steps;
}

bool hasParentStep(std::string_view path) {
    const std::deque<std::string> steps = stepsOf(path);
    for (const std::string& step : steps) {
        if (step == "..") return true;
    }
    return false;
}

}  // namespace

TargetResolution::Location TargetResolution::locate(std::string_view absolutePath) {
    Location location;
    // Unknown ground: a link cannot be ruled out.
    location.throughLink = true;
    if (!Path::isAbsolute(absolutePath) || absolutePath.find('\0') != std::string_view::npos) return location;
    location.throughLink = false;

    std::deque<std::string> pending = stepsOf(absolutePath);
    std::string resolved = "/";
    // Steps appended as written below the first entry that does not exist; a ".." that climbs
    // back out of them lands on examined ground again (a Write creates the folders on its way).
    std::size_t unexamined = 0;
    int links = 0;
    while (!pending.empty()) {
        const std::string step = std::move(pending.front());
        pending.pop_front();
        if (step == ".") continue;
        if (step == "..") {
            resolved = Path::parent(resolved);
            if (unexamined > 0) --unexamined;
            continue;
        }
        std::string candidate = Path::join(resolved, step);
        if (unexamined > 0) {
            resolved = std::move(candidate);
            ++unexamined;
            continue;
        }
        std::string destination;
        try {
            destination = FileSystem::readSymbolicLink(candidate);
        } catch (const SystemError& error) {
            if (error.code == EINVAL) {  // there, and no link
                resolved = std::move(candidate);
                continue;
            }
            if (error.code == ENOENT || error.code == ENOTDIR) {
                resolved = std::move(candidate);
                unexamined = 1;
                continue;
            }
            location.throughLink = true;  // could not look: it may be a link
            return location;
        }
        location.throughLink = true;
        if (++links > maxLinks) return location;
        // A relative destination is read in the link's own folder, which `resolved` still is.
        if (Path::isAbsolute(destination)) resolved = "/";
        std::deque<std::string> spliced = stepsOf(destination);
        pending.insert(pending.begin(), spliced.begin(), spliced.end());
    }
    location.path = std::move(resolved);
    return location;
}

std::optional<std::string> TargetResolution::resolvedPattern(std::string_view pattern,
                                                             const PolicyRule::PathContext& context) {
    // The literal text before the first glob character, its escapes undone, and where it last
    // holds a "/" (in the literal text and in the pattern).
    std::string literal;
    std::optional<std::size_t> cutInLiteral;
    std::size_t cutInPattern = 0;
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        char c = pattern[i];
        if (c == '*' || c == '?' || c == '[') break;
        if (c == '\\') {
            if (i + 1 == pattern.size()) break;
            c = pattern[++i];
        }
        if (c == '/') {
            cutInLiteral = literal.size();
            cutInPattern = i;
        }
        literal.push_back(c);
    }
    if (!cutInLiteral || *cutInLiteral == 0) return std::nullopt;  // no folder, or only the root
    const std::optional<std::string> folder = context.absolute(std::string_view(literal).substr(0, *cutInLiteral));
    if (!folder) return std::nullopt;
    std::optional<std::string> real = locate(*folder).path;
    if (!real) return std::nullopt;
    if (real->ends_with('/')) real->pop_back();  // the root: the rest starts with its own "/"
    std::string resolved =
        PolicyRule::normalize(PolicyRule::quotingGlob(*real) + std::string(pattern.substr(cutInPattern)));
    if (resolved == pattern) return std::nullopt;
    return resolved;
}

std::optional<TargetResolution> TargetResolution::of(const PermissionRequest& request, const Policy& policy,
                                                     const PolicyRule::PathContext& context) {
    if (!request.target || request.toolName == kShellTool || VoiceActionCatalog::isVoiceTool(request.toolName)) {
        return std::nullopt;
    }
    TargetResolution resolution;
    resolution.toolName = request.toolName;
    const std::optional<std::string> absolute = context.absolute(*request.target);
    if (!absolute) {
        // Opened relative to a folder not known here: where it leads cannot be told.
        resolution.told = false;
        resolution.throughLink = true;
        return resolution;
    }
    std::vector<std::string> readings{*absolute};
    if (hasParentStep(*absolute)) readings.push_back(Path::standardized(*absolute));
    for (const std::string& reading : readings) {
        Location location = locate(reading);
        resolution.throughLink = resolution.throughLink || location.throughLink;
        if (!location.path) {
            resolution.told = false;
        } else if (std::find(resolution.realTargets.begin(), resolution.realTargets.end(), *location.path) ==
                   resolution.realTargets.end()) {
            resolution.realTargets.push_back(std::move(*location.path));
        }
    }
    if (!resolution.told) return resolution;
    for (const std::vector<PolicyRule>* rules : {&policy.allow, &policy.deny}) {
        for (const PolicyRule& rule : *rules) {
            if (rule.tool != resolution.toolName || !rule.pattern) continue;
            if (resolution.resolvedPatterns.contains(*rule.pattern)) continue;
            if (std::optional<std::string> resolved = resolvedPattern(*rule.pattern, context)) {
                resolution.resolvedPatterns.emplace(*rule.pattern, std::move(*resolved));
            }
        }
    }
    return resolution;
}

namespace {

bool matchesAt(const TargetResolution& resolution, const PolicyRule& rule, const std::string& location,
               PolicyRule::Use use) {
    PermissionRequest probe;
    probe.toolName = resolution.toolName;
    probe.target = location;
    const PolicyRule::MatchInput input(probe);
    if (rule.matches(input, use)) return true;
    if (!rule.pattern) return false;
    const auto resolved = resolution.resolvedPatterns.find(*rule.pattern);
    if (resolved == resolution.resolvedPatterns.end()) return false;
    PolicyRule withFolderResolved = rule;
    withFolderResolved.pattern = resolved->second;
    return withFolderResolved.matches(input, use);
}

}  // namespace

bool TargetResolution::covers(const PolicyRule& rule) const {
    if (!rule.pattern || !throughLink) return true;
    if (!told) return false;
    for (const std::string& location : realTargets) {
        if (!matchesAt(*this, rule, location, PolicyRule::Use::allow)) return false;
    }
    return true;
}

bool TargetResolution::leadsInto(const PolicyRule& rule) const {
    for (const std::string& location : realTargets) {
        if (matchesAt(*this, rule, location, PolicyRule::Use::deny)) return true;
    }
    return false;
}

}  // namespace corvane
