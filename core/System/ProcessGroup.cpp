/*
 * Decides which group a running process belongs to from its executable path and name. The order
 * is: a known simulator process name, then markers anywhere in the path that name simulators,
 * Spotlight or virtualization, then the outermost .app bundle, then the last path component that
 * is not a version, and finally the bare name. The path helpers walk string_views over the path
 * and copy only the names they return. key() and the hash use only kind and name.
 */
#include "System/ProcessGroup.h"

#include <algorithm>
#include <functional>
#include <utility>

#include "Foundation/Hashing.h"
#include "Foundation/Text.h"

namespace corvane {

namespace {

constexpr std::string_view kAppSuffix = ".app";

// The owners that a marker anywhere in an executable's path names, strongest first: a simulator
// marker beats a Spotlight one, which beats the virtualization one, whatever their places.
enum class Marked { none, virtualMachines, spotlight, simulator };

// One pass over the path's "/" characters: every marker but ".simruntime/" starts at one, and
// that one ends at one. Same answer as a containment test per marker, in the markers' order.
Marked markerIn(std::string_view path) {
    constexpr std::string_view simruntime = ".simruntime/";
    Marked found = Marked::none;
    // max works because the enum lists owners weakest first. A path with both
    // "/Virtualization.framework/" and "/Spotlight.app/" therefore yields spotlight.
    auto note = [&found](Marked marked) { found = std::max(found, marked); };
    // The scan stops once a simulator marker is found, since nothing outranks it.
    for (std::size_t at = 0; at < path.size() && found != Marked::simulator; ++at) {
        if (path[at] != '/') continue;
        // Tests whether the text ending at this slash is ".simruntime/". The at + 1 >= size test
        // keeps substr from starting before the path.
        if (at + 1 >= simruntime.size() && path.substr(at + 1 - simruntime.size(), simruntime.size()) == simruntime) {
            note(Marked::simulator);
        }
        const std::string_view from = path.substr(at);
        // Switching on the character after the slash means each slash tests at most two prefixes.
        // A trailing slash reads '\0' and matches none.
        switch (from.size() > 1 ? from[1] : '\0') {
            case 'L':
                if (from.starts_with("/Library/Developer/CoreSimulator/")) note(Marked::simulator);
                break;
            case 'C':
                if (from.starts_with("/CoreSimulator.framework/")) note(Marked::simulator);
                if (from.starts_with("/CoreSpotlight.framework/")) note(Marked::spotlight);
                break;
            case 'S':
                if (from.starts_with("/Simulator.app/")) note(Marked::simulator);
                if (from.starts_with("/Spotlight.app/")) note(Marked::spotlight);
                break;
            case 'M':
                if (from.starts_with("/Metadata.framework/")) note(Marked::spotlight);
                break;
            case 'V':
                if (from.starts_with("/Virtualization.framework/")) note(Marked::virtualMachines);
                break;
            default: break;
        }
    }
    return found;
}

// The components of a path split at "/", empty ones skipped, front to back.
class Components {
public:
    explicit Components(std::string_view path) : rest_(path) {}
    std::optional<std::string_view> next() {
        while (!rest_.empty() && rest_.front() == '/') rest_.remove_prefix(1);
        if (rest_.empty()) return std::nullopt;
        // find gives npos when no slash is left, and min turns that into a component running to
        // the end.
        const std::size_t end = std::min(rest_.find('/'), rest_.size());
        const std::string_view component = rest_.substr(0, end);
        rest_.remove_prefix(end);
        return component;
    }

private:
    std::string_view rest_;
};

// The same components back to front.
class ComponentsBackwards {
public:
    explicit ComponentsBackwards(std::string_view path) : rest_(path) {}
    std::optional<std::string_view> next() {
        while (!rest_.empty() && rest_.back() == '/') rest_.remove_suffix(1);
        if (rest_.empty()) return std::nullopt;
        // With no slash left, the component starts at 0. Removing only its length leaves the
        // preceding slash for the next call to skip.
        const std::size_t slash = rest_.rfind('/');
        const std::size_t start = slash == std::string_view::npos ? 0 : slash + 1;
        const std::string_view component = rest_.substr(start);
        rest_.remove_suffix(component.size());
        return component;
    }

private:
    std::string_view rest_;
};

bool isVersionFolder(std::string_view component) {
    // The component is lower-cased before comparing, so a versionFolders entry containing an
    // upper-case letter can never match.
    const std::string lower = Text::lowercased(component);
    return std::find(ProcessGroup::versionFolders.begin(), ProcessGroup::versionFolders.end(), lower) !=
           ProcessGroup::versionFolders.end();
}

ProcessGroup program(std::string_view name) {
    // An empty name becomes "?", so groups built here never have an empty name.
    return ProcessGroup{ProcessGroup::Kind::program, name.empty() ? std::string("?") : std::string(name), std::nullopt};
}

}  // namespace

constexpr RawValueTable<ProcessGroup::Kind, 4> kKindRawValues({
    {ProcessGroup::Kind::app, "app"},
    {ProcessGroup::Kind::program, "program"},
    {ProcessGroup::Kind::simulator, "simulator"},
    {ProcessGroup::Kind::system, "system"},
});

std::string_view toString(ProcessGroup::Kind kind) { return kKindRawValues.toString(kind); }

template <>
std::optional<ProcessGroup::Kind> fromString<ProcessGroup::Kind>(std::string_view rawValue) {
    return kKindRawValues.fromString(rawValue);
}

const ProcessGroup& ProcessGroup::simulator() {
    // The group is built once on first use, and every call returns a reference to that same
    // object.
    static const ProcessGroup group{Kind::simulator, "Simulator", std::nullopt};
    return group;
}

const ProcessGroup& ProcessGroup::spotlight() {
    static const ProcessGroup group{Kind::system, "Spotlight", std::nullopt};
    return group;
}

const ProcessGroup& ProcessGroup::virtualMachines() {
    static const ProcessGroup group{Kind::system, "Virtual machines", std::nullopt};
    return group;
}

// A program named "make" gives "program:make": the kind's raw value, a colon, then the name.
std::string ProcessGroup::key() const {
    const std::string_view kindText = toString(kind);
    std::string result;
    result.reserve(kindText.size() + 1 + name.size());
    result.append(kindText).append(":").append(name);
    return result;
}

ProcessGroup ProcessGroup::renamed(std::string newName) const {
    return ProcessGroup{kind, std::move(newName), bundlePath};
}

ProcessGroup ProcessGroup::owner(std::optional<std::string_view> path, std::string_view name) {
    // A known simulator process name wins before the path is read, even when there is no path.
    if (std::find(simulatorProcessNames.begin(), simulatorProcessNames.end(), name) != simulatorProcessNames.end()) {
        return simulator();
    }
    // A missing or relative path is not inspected, and the group falls back to the process name.
    if (!path || !path->starts_with('/')) return program(name);
    switch (markerIn(*path)) {
        case Marked::simulator: return simulator();
        case Marked::spotlight: return spotlight();
        case Marked::virtualMachines: return virtualMachines();
        case Marked::none: break;
    }
    // For "/Applications/Foo.app/Contents/MacOS/Foo" this gives the app "Foo" with the bundle path
    // "/Applications/Foo.app".
    if (auto app = outermostApp(*path)) return ProcessGroup{Kind::app, std::move(app->name), std::move(app->path)};
    if (auto programText = programName(*path)) return program(*programText);
    return program(name);
}

std::optional<ProcessGroup::AppBundle> ProcessGroup::outermostApp(std::string_view path) {
    Components components(path);
    std::size_t count = 0;
    std::optional<std::string_view> bundle;
    while (auto component = components.next()) {
        ++count;
        // The first component that is longer than ".app" and ends with it is the outermost bundle,
        // and the loop stops there, so nested bundles fall under it. A component named just ".app"
        // does not count.
        if (component->size() > kAppSuffix.size() && component->ends_with(kAppSuffix)) {
            bundle = component;
            break;
        }
    }
    if (!bundle) return std::nullopt;
    // The running path: "/" and the first `count` components joined with "/".
    AppBundle result{std::string(bundle->substr(0, bundle->size() - kAppSuffix.size())), {}};
    // The path is rebuilt from components rather than sliced from the original, so repeated
    // slashes collapse: "//A.app/x" gives "/A.app".
    Components again(path);
    for (std::size_t i = 0; i < count; ++i) {
        result.path.append("/").append(*again.next());
    }
    return result;
}

std::optional<std::string> ProcessGroup::programName(std::string_view path) {
    ComponentsBackwards components(path);
    const std::optional<std::string_view> last = components.next();
    // A path made only of slashes has no component and gives nothing.
    if (!last) return std::nullopt;
    // A last component that is not a version names the program. Otherwise earlier components are
    // searched, skipping versions and version folders, so "/opt/tool/1.2.3" gives "tool".
    if (!isVersion(*last)) return std::string(*last);
    while (auto earlier = components.next()) {
        if (!isVersion(*earlier) && !isVersionFolder(*earlier)) return std::string(*earlier);
    }
    // Every component was a version or a version folder, so the last one is used after all.
    return std::string(*last);
}

bool ProcessGroup::isVersion(std::string_view component) {
    // A leading v or V and anything from the first - or + are dropped. The rest must start with a
    // digit, contain a dot, and hold only digits and dots. So "1.2", "v1.2" and "1.2.3-beta" pass,
    // while "12" and "v" fail.
    if (component.starts_with('v') || component.starts_with('V')) component.remove_prefix(1);
    component = component.substr(0, component.find_first_of("-+"));
    if (component.empty() || !Text::isAsciiDigit(component.front())) return false;
    if (component.find('.') == std::string_view::npos) return false;
    return std::all_of(component.begin(), component.end(), [](char c) { return Text::isAsciiDigit(c) || c == '.'; });
}

}  // namespace corvane

std::size_t std::hash<corvane::ProcessGroup>::operator()(const corvane::ProcessGroup& group) const noexcept {
    // The kind stands for its raw value one to one, so its number hashes alike and costs less.
    const std::size_t kindHash = static_cast<std::size_t>(group.kind);
    const std::size_t nameHash = std::hash<std::string>{}(group.name);
    // bundlePath is left out, just as key() leaves it out.
    return corvane::Hashing::combined(kindHash, nameHash);
}
