#include "Policy/PolicyFileGuard.h"

#include <fnmatch.h>

#include <algorithm>
#include <initializer_list>
#include <vector>

#include "Foundation/FileInterface.h"
#include "Foundation/Locations.h"
#include "Foundation/Path.h"
#include "Foundation/TextUtf8.h"
#include "Model/PermissionRequest.h"
#include "Policy/PolicyStore.h"
#include "Policy/TargetResolution.h"

namespace corvane::PolicyFileGuard {

namespace {

constexpr std::string_view kFolderName = Locations::kDotFolder;
// Where a shell command's words end, besides blanks: operators, groups, brace expansions, and
// the "=" and ":" that join a path to an option or a list.
constexpr std::string_view kWordBreaks = " \t\n\v\f\r;&|<>()`{},=:";

bool hasPolicyFolderStep(std::string_view path) {
    std::size_t start = 0;
    while (start <= path.size()) {
        std::size_t end = path.find('/', start);
        if (end == std::string_view::npos) end = path.size();
        if (Text::lowercasedAscii(path.substr(start, end - start)) == kFolderName) return true;
        start = end + 1;
    }
    return false;
}

bool contains(const std::vector<std::string>& paths, std::string_view path) {
    return std::find(paths.begin(), paths.end(), path) != paths.end();
}

// The policy's places besides every ".corvane", absolute and tidied.
struct Places {
    std::vector<std::string> folders;  // guarded with their entries
    std::vector<std::string> files;    // guarded themselves

    static Places of(const std::string& globalFilePath, const std::optional<std::string>& projectRoot) {
        Places places;
        const auto add = [](std::vector<std::string>& list, const std::optional<std::string>& path) {
            if (!path) return;
            std::string tidy = Path::standardized(*path);
            if (!contains(list, tidy)) list.push_back(std::move(tidy));
        };
        std::optional<std::string> global = globalFilePath;
        if (!Path::isAbsolute(globalFilePath)) {
            // The store opens a relative path in the current folder.
            const std::optional<std::string> current = FileInterface::real().realPath(".");
            global = current ? std::optional(Path::join(*current, globalFilePath)) : std::nullopt;
        }
        if (global) {
            const std::string folder = Path::standardized(Path::parent(*global));
            add(places.folders, folder);
            add(places.folders, TargetResolution::locate(folder).path);
            add(places.files, TargetResolution::locate(*global).path);
        }
        if (!projectRoot || !Path::isAbsolute(*projectRoot)) return places;
        // A linked worktree is judged by its main checkout's file too (see ProjectCheckout).
        for (const std::string& root : PolicyStore::projectRoots(*projectRoot)) {
            const std::string file = PolicyStore::projectFilePath(root);
            add(places.folders, TargetResolution::locate(Path::parent(file)).path);
            add(places.files, TargetResolution::locate(file).path);
        }
        return places;
    }

    // Whether an absolute, tidied path (as named or where it really is) is guarded.
    bool guard(const std::string& path) const {
        return hasPolicyFolderStep(path) || contains(folders, path) || contains(folders, Path::parent(path)) ||
               contains(files, path);
    }
    // Whether a command run in this folder can change a policy file by its plain name.
    bool guardFolder(const std::string& folder) const {
        return hasPolicyFolderStep(folder) || contains(folders, folder);
    }
};

// Whether a file path leads to a guarded place: as written, tidied, or through its links.
bool leadsIntoPolicy(const std::string& target, const Places& places, const PolicyRule::PathContext& context) {
    if (hasPolicyFolderStep(target)) return true;
    const std::optional<std::string> absolute = context.absolute(target);
    if (!absolute) return false;
    const std::string tidy = Path::standardized(*absolute);
    if (places.guard(tidy)) return true;
    // Opened as the system opens it ("link/.." leaves the link's destination), and as a tool
    // that tidies paths first would open it.
    for (const std::string& reading : {*absolute, tidy}) {
        const std::optional<std::string> real = TargetResolution::locate(reading).path;
        if (real && places.guard(Path::standardized(*real))) return true;
    }
    return false;
}

bool runsInPolicyFolder(const Places& places, const PolicyRule::PathContext& context) {
    if (!context.workingFolder || !Path::isAbsolute(*context.workingFolder)) return false;
    const std::string folder = Path::standardized(*context.workingFolder);
    if (places.guardFolder(folder)) return true;
    const std::optional<std::string> real = TargetResolution::locate(folder).path;
    return real && places.guardFolder(Path::standardized(*real));
}

// The command with the shell's quoting undone, roughly: line continuations joined, quotes and
// backslashes dropped, so that ".cor""vane", '.corvane' and .cor\vane all read ".corvane".
std::string withoutQuoting(std::string_view command) {
    std::string text;
    text.reserve(command.size());
    for (std::size_t i = 0; i < command.size(); ++i) {
        const char c = command[i];
        const char next = i + 1 < command.size() ? command[i + 1] : '\0';
        if (c == '\\' && next == '\n') {
            ++i;
        } else if (c == '$' && (next == '\'' || next == '"')) {
            continue;
        } else if (c != '\\' && c != '\'' && c != '"') {
            text.push_back(c);
        }
    }
    return text;
}

// A byte that can continue a file name.
bool isNameByte(char c) {
    return !Text::isAscii(c) || Text::isAsciiLetter(c) || Text::isAsciiDigit(c) || c == '.' || c == '_' || c == '-';
}

bool isVariableNameByte(char c) { return Text::isAsciiLetter(c) || Text::isAsciiDigit(c) || c == '_'; }

// Whether ".corvane" stands in the text as a whole name, in any letter case.
bool mentionsPolicyFolderName(std::string_view text) {
    const std::string lowered = Text::lowercasedAscii(text);
    for (std::size_t at = lowered.find(kFolderName); at != std::string::npos; at = lowered.find(kFolderName, at + 1)) {
        const std::size_t end = at + kFolderName.size();
        if ((at == 0 || !isNameByte(lowered[at - 1])) && (end == lowered.size() || !isNameByte(lowered[end]))) {
            return true;
        }
    }
    return false;
}

// The text with "${HOME}" and "$HOME" (not the start of a longer name) written "~", so that a
// word reads its home folder alike however it names it.
std::string withHomeAsTilde(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        bool replaced = false;
        for (const std::string_view home : {"${HOME}", "$HOME"}) {
            const std::size_t end = i + home.size();
            // "$HOME_DIR" is another variable; "$HOME.bak" and "$HOME/x" are this one.
            const bool whole = home.back() == '}' || end >= text.size() || !isVariableNameByte(text[end]);
            if (text.substr(i, home.size()) == home && whole) {
                out.push_back('~');
                i = end;
                replaced = true;
                break;
            }
        }
        if (!replaced) out.push_back(text[i++]);
    }
    return out;
}

bool hasGlob(std::string_view word) { return word.find_first_of("*?[") != std::string_view::npos; }

// Whether a word the shell would expand as a pattern (".corv?ne", ".c*/policy.yaml") could name a
// policy place: a step of it matches ".corvane", or the whole of it, or its folder, matches a
// guarded place. A pattern's leading "*" or "?" matches no leading "." (as the shell's globbing).
bool globReachesPolicy(std::string_view word, const Places& places, const PolicyRule::PathContext& context) {
    const auto matches = [](const std::string& pattern, const std::string& name) {
        return ::fnmatch(pattern.c_str(), name.c_str(), FNM_PATHNAME | FNM_PERIOD | FNM_CASEFOLD) == 0;
    };
    std::size_t start = 0;
    while (start <= word.size()) {
        std::size_t end = word.find('/', start);
        if (end == std::string_view::npos) end = word.size();
        const std::string step(word.substr(start, end - start));
        if (hasGlob(step) && matches(step, std::string(kFolderName))) return true;
        start = end + 1;
    }
    const std::optional<std::string> path = context.absolute(word);
    if (!path) return false;
    const std::string tidy = Path::standardized(*path);
    for (const std::string& folder : places.folders) {
        if (matches(tidy, folder) || matches(Path::parent(tidy), folder)) return true;
    }
    for (const std::string& file : places.files) {
        if (matches(tidy, file)) return true;
    }
    return false;
}

bool namesPolicy(std::string_view command, const Places& places, const PolicyRule::PathContext& context) {
    const std::string unquoted = withoutQuoting(command);
    if (unquoted.find(PolicyStore::policyHomeVariable) != std::string::npos) return true;
    if (mentionsPolicyFolderName(unquoted)) return true;
    // Each word read as a path: "~" in the home folder, a relative one in the working folder.
    const std::string text = withHomeAsTilde(unquoted);
    std::size_t start = text.find_first_not_of(kWordBreaks);
    while (start != std::string::npos) {
        std::size_t end = text.find_first_of(kWordBreaks, start);
        if (end == std::string::npos) end = text.size();
        const std::string_view word = std::string_view(text).substr(start, end - start);
        const std::optional<std::string> path = context.absolute(word);
        if (path && places.guard(Path::standardized(*path))) return true;
        if (hasGlob(word) && globReachesPolicy(word, places, context)) return true;
        start = text.find_first_not_of(kWordBreaks, end);
    }
    return false;
}

}  // namespace

bool guards(const PermissionRequest& request, const std::string& globalFilePath,
            const std::optional<std::string>& projectRoot, const PolicyRule::PathContext& context) {
    const bool shell = runsShellCommand(request);
    if (!shell && !isFileEditingTool(request.toolName)) return false;
    const std::optional<std::string>& subject = shell && request.command ? request.command : request.target;
    if (!subject) return false;
    const Places places = Places::of(globalFilePath, projectRoot);
    if (!shell) return leadsIntoPolicy(*subject, places, context);
    return runsInPolicyFolder(places, context) || namesPolicy(*subject, places, context);
}

}  // namespace corvane::PolicyFileGuard
