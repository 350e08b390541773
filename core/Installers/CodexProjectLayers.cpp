/*
 * Lists the project configuration files Codex reads for an absolute working folder, from the
 * project root down, each with whether it is trusted. The root is found by walking up from the
 * working folder to the first folder holding a marker, falling back to the working folder itself.
 * Each folder's trust comes from its own record, else from the root's or the root's main
 * checkout's, else it is untrusted.
 */
#include "Installers/CodexProjectLayers.h"

#include <algorithm>

#include "Foundation/Path.h"
#include "Policy/ProjectCheckout.h"

namespace corvane::CodexProjectLayers {

namespace {

// The folder and those above it, the folder first.
std::vector<std::string> foldersUpFrom(const std::string& folder) {
    std::vector<std::string> folders;
    for (std::string at = folder; !at.empty(); at = Path::parent(at)) {
        folders.push_back(at);
        // Stops at the file system root so the walk cannot go on past it.
        if (at == "/") break;
    }
    return folders;
}

// The project's root for the working folder: the nearest folder, it or one above, holding a marker.
std::string rootOf(const std::string& workingFolder, const std::vector<std::string>& markers,
                   const FileInterface& files) {
    for (const std::string& folder : foldersUpFrom(workingFolder))
        for (const std::string& marker : markers)
            if (files.fileExists(Path::join(folder, marker))) return folder;
    // No folder holds a marker, so the working folder is the root.
    return workingFolder;
}

}  // namespace

std::vector<Layer> layers(const std::string& workingFolder,
                          const std::map<std::string, std::string, std::less<>>& trustLevels,
                          const std::optional<std::vector<std::string>>& markers, const FileInterface& files) {
    if (!Path::isAbsolute(workingFolder)) return {};
    const std::string root =
        rootOf(workingFolder, markers.value_or(std::vector<std::string>{std::string(kDefaultMarker)}), files);
    const auto recorded = [&trustLevels](const std::string& folder) -> std::optional<bool> {
        const auto found = trustLevels.find(folder);
        if (found == trustLevels.end()) return std::nullopt;
        // A level other than kTrusted still counts as a record, one that says untrusted.
        return found->second == kTrusted;
    };
    // The root's trust, for the folders without a record of their own.
    std::optional<bool> rootTrusted = recorded(root);
    if (!rootTrusted)
        if (const std::optional<std::string> main = ProjectCheckout::mainCheckout(root, files))
            rootTrusted = recorded(*main);

    std::vector<std::string> folders = foldersUpFrom(workingFolder);
    // The root is always in the list, as rootOf returns one of these folders. For example, with
    // /a/b/c and root /a, [/a/b/c, /a/b, /a, /] becomes [/a/b/c, /a/b, /a], then /a, /a/b, /a/b/c
    // once reversed.
    folders.erase(std::find(folders.begin(), folders.end(), root) + 1, folders.end());
    std::reverse(folders.begin(), folders.end());
    std::vector<Layer> found;
    for (const std::string& folder : folders) {
        const std::string path = Path::join(Path::join(folder, kFolder), kFile);
        if (!files.isRegularFile(path)) continue;
        // A folder's own record wins; lacking one it takes the root's trust, and lacking both it
        // is untrusted.
        found.push_back({path, recorded(folder).value_or(rootTrusted.value_or(false))});
    }
    return found;
}

}  // namespace corvane::CodexProjectLayers
