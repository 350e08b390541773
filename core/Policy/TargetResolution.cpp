#include "Policy/TargetResolution.h"

#include <fcntl.h>

#include <algorithm>
#include <cerrno>
#include <unordered_map>
#include <utility>

#include "Foundation/Path.h"
#include "Foundation/SystemError.h"
#include "Model/PermissionRequest.h"
#include "Model/VoiceActionCatalog.h"

namespace corvane {

namespace {

// The steps of a path (see Path::components) pushed onto `pending` so that the first step is
// taken first (the back of the stack).
void pushSteps(std::vector<std::string_view>& pending, std::string_view path) {
    const std::vector<std::string_view> steps = Path::components(path);
    pending.insert(pending.end(), steps.rbegin(), steps.rend());
}

bool hasParentStep(std::string_view path) {
    const std::vector<std::string_view> steps = Path::components(path);
    return std::find(steps.begin(), steps.end(), "..") != steps.end();
}

// The last step of `path` dropped in place, as Path::parent does ("/a" -> "/", "/" -> "/").
void dropLastStep(std::string& path) {
    const std::size_t slash = path.rfind('/');
    path.resize(slash == 0 || slash == std::string::npos ? 1 : slash);
}

void appendStep(std::string& path, std::string_view step) {
    if (path.back() != '/') path.push_back('/');
    path.append(step);
}

}  // namespace

// What one entry of the file system is to a path that runs through it, each looked at once per
// request: the request's file and the folders of all the rules share their leading folders. No
// entry is opened.
class TargetResolution::Entries {
public:
    enum class Kind { plain, link, missing, unknown };
    struct Entry {
        Kind kind = Kind::unknown;
        std::string destination;  // of a link
    };

    explicit Entries(const FileInterface& files) : files_(files) {}

    // The entry at an absolute path whose folders are free of links.
    const Entry& at(const std::string& path) {
        const auto found = entries_.find(path);
        if (found != entries_.end()) return found->second;
        return entries_.emplace(path, read(path)).first->second;
    }

private:
    Entry read(const std::string& path) const {
        try {
            const std::optional<FileInterface::Status> status = files_.status(path, FileInterface::FollowLinks::no);
            if (!status) return {Kind::missing, {}};
            if (status->kind != FileInterface::EntryKind::symbolicLink) return {Kind::plain, {}};
            return {Kind::link, files_.readSymbolicLink(path)};
        } catch (const SystemError&) {
            return {Kind::unknown, {}};  // could not look: it may be a link
        }
    }

    const FileInterface& files_;
    // Keys are whole paths; the entries (and the destinations the walk reads) stay where they
    // are while the map grows.
    std::unordered_map<std::string, Entry> entries_;
};

TargetResolution::Location TargetResolution::locate(std::string_view absolutePath, const FileInterface& files) {
    Entries entries(files);
    return locateIn(absolutePath, entries);
}

TargetResolution::Location TargetResolution::locateIn(std::string_view absolutePath, Entries& entries) {
    Location location;
    // Unknown ground: a link cannot be ruled out.
    location.throughLink = true;
    if (!Path::isAbsolute(absolutePath) || absolutePath.find('\0') != std::string_view::npos) return location;
    location.throughLink = false;

    // The steps still to take, the next one last; a link's destination is pushed in its place.
    // Each step is taken once and appended in place, so the walk is linear in the path's length.
    std::vector<std::string_view> pending;
    pushSteps(pending, absolutePath);
    std::string resolved = "/";
    // Steps appended as written below the first entry that does not exist; a ".." that climbs
    // back out of them lands on examined ground again (a Write creates the folders on its way).
    std::size_t unexamined = 0;
    int links = 0;
    while (!pending.empty()) {
        const std::string_view step = pending.back();
        pending.pop_back();
        if (step == ".") continue;
        if (step == "..") {
            dropLastStep(resolved);
            if (unexamined > 0) --unexamined;
            continue;
        }
        const std::size_t folderLength = resolved.size();
        appendStep(resolved, step);
        if (namesAProcesssOwn(resolved)) {
            location.throughLink = true;
            return location;
        }
        if (unexamined > 0) {
            ++unexamined;
            continue;
        }
        const Entries::Entry& entry = entries.at(resolved);
        if (entry.kind == Entries::Kind::plain) continue;
        if (entry.kind == Entries::Kind::missing) {
            unexamined = 1;
            continue;
        }
        location.throughLink = true;
        if (entry.kind == Entries::Kind::unknown || ++links > maxLinks) return location;
        // A relative destination is read in the link's own folder.
        resolved.resize(Path::isAbsolute(entry.destination) ? 1 : folderLength);
        pushSteps(pending, entry.destination);
    }
    location.path = std::move(resolved);
    return location;
}

bool TargetResolution::namesAProcesssOwn(std::string_view tidiedPath) {
    for (const std::string_view place : {"/proc", "/dev/fd", "/dev/stdin", "/dev/stdout", "/dev/stderr"}) {
        if (tidiedPath == place || (tidiedPath.starts_with(place) && tidiedPath[place.size()] == '/')) return true;
    }
    return false;
}

std::optional<std::string> TargetResolution::resolvedPattern(std::string_view pattern,
                                                             const PolicyRule::PathContext& context,
                                                             const FileInterface& files) {
    Entries entries(files);
    return resolvedPatternIn(pattern, context, entries);
}

std::optional<std::string> TargetResolution::resolvedPatternIn(std::string_view pattern,
                                                               const PolicyRule::PathContext& context,
                                                               Entries& entries) {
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
    std::optional<std::string> real = locateIn(*folder, entries).path;
    if (!real) return std::nullopt;
    if (real->ends_with('/')) real->pop_back();  // the root: the rest starts with its own "/"
    std::string resolved =
        PolicyRule::normalize(PolicyRule::quotingGlob(*real) + std::string(pattern.substr(cutInPattern)));
    if (resolved == pattern) return std::nullopt;
    return resolved;
}

std::optional<TargetResolution> TargetResolution::of(
    const PermissionRequest& request, std::span<const PolicyRule> allow, std::span<const PolicyRule> deny,
    const PolicyRule::PathContext& context, const std::optional<std::string>& projectRoot, const FileInterface& files) {
    if (!request.target || runsShellCommand(request) || VoiceActionCatalog::isVoiceTool(request.toolName)) {
        return std::nullopt;
    }
    TargetResolution resolution;
    resolution.toolName = request.toolName;
    resolution.projectRoot = projectRoot;
    const std::optional<std::string> absolute = context.absolute(*request.target);
    if (!absolute) {
        // Opened relative to a folder not known here: where it leads cannot be told.
        resolution.told = false;
        resolution.throughLink = true;
        return resolution;
    }
    // One look at the file system serves the file and every rule's folder.
    Entries entries(files);
    std::vector<std::string> readings{*absolute};
    if (hasParentStep(*absolute)) readings.push_back(Path::standardized(*absolute));
    for (const std::string& reading : readings) {
        Location location = locateIn(reading, entries);
        resolution.throughLink = resolution.throughLink || location.throughLink;
        if (!location.path) {
            resolution.told = false;
        } else if (std::find(resolution.realTargets.begin(), resolution.realTargets.end(), *location.path) ==
                   resolution.realTargets.end()) {
            resolution.realTargets.push_back(std::move(*location.path));
        }
    }
    if (!resolution.told) return resolution;
    for (const std::string& location : resolution.realTargets) {
        PermissionRequest probe;
        probe.toolName = resolution.toolName;
        probe.target = location;
        resolution.realInputs_.emplace_back(probe);
    }
    for (const auto& [rules, use] :
         {std::pair(allow, PolicyRule::Use::allow), std::pair(deny, PolicyRule::Use::deny)}) {
        for (const PolicyRule& rule : rules) {
            if (rule.tool != resolution.toolName || !rule.pattern) continue;
            for (std::string& folder : resolution.foldersOf(rule, use)) {
                std::pair<std::string, std::string> key(*rule.pattern, std::move(folder));
                if (resolution.resolvedPatterns.contains(key)) continue;
                const PolicyRule::PathContext ruleContext{key.second, context.homeFolder};
                if (std::optional<std::string> resolved = resolvedPatternIn(*rule.pattern, ruleContext, entries)) {
                    resolution.resolvedPatterns.emplace(std::move(key), std::move(*resolved));
                }
            }
        }
    }
    return resolution;
}

std::vector<std::string> TargetResolution::foldersOf(const PolicyRule& rule, PolicyRule::Use use) const {
    const std::optional<std::string>& own = rule.origin && rule.origin->folder ? rule.origin->folder : projectRoot;
    std::vector<std::string> folders;
    if (own) folders.push_back(*own);
    if (use == PolicyRule::Use::deny && projectRoot && own != projectRoot) folders.push_back(*projectRoot);
    if (folders.empty()) folders.emplace_back();  // a pattern that needs no folder may still resolve
    return folders;
}

bool TargetResolution::matchesAt(const PolicyRule& rule, const PolicyRule::MatchInput& location,
                                 PolicyRule::Use use) const {
    if (rule.matches(location, use)) return true;
    if (!rule.pattern) return false;
    for (std::string& folder : foldersOf(rule, use)) {
        const auto resolved = resolvedPatterns.find(std::pair(*rule.pattern, std::move(folder)));
        if (resolved == resolvedPatterns.end()) continue;
        PolicyRule withFolderResolved = rule;
        withFolderResolved.pattern = resolved->second;
        if (withFolderResolved.matches(location, use)) return true;
    }
    return false;
}

bool TargetResolution::covers(const PolicyRule& rule) const {
    if (!rule.pattern || !throughLink) return true;
    if (!told) return false;
    return std::all_of(realInputs_.begin(), realInputs_.end(), [&](const PolicyRule::MatchInput& location) {
        return matchesAt(rule, location, PolicyRule::Use::allow);
    });
}

bool TargetResolution::leadsInto(const PolicyRule& rule) const {
    return std::any_of(realInputs_.begin(), realInputs_.end(), [&](const PolicyRule::MatchInput& location) {
        return matchesAt(rule, location, PolicyRule::Use::deny);
    });
}

}  // namespace corvane
