// The project configurations Codex reads over the user's own in the folder it is started in: the
// ".codex/config.toml" of each folder from the project's root down to that folder, where the user
// trusts the folder. The root is the nearest folder, the working folder or one above it, that
// holds one of the project root markers (".git" unless the user's configuration names others),
// else the working folder itself. A folder is trusted as the user's trust records say: its own
// record where it has one, else the root's, else, where the root is a linked git worktree, its
// main checkout's. Records name folders by their real paths, as Codex spells them, and match
// only exactly.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Foundation/FileInterface.h"

namespace corvane::CodexProjectLayers {

// The file in a project folder that Codex reads.
inline constexpr std::string_view kFolder = ".codex";
inline constexpr std::string_view kFile = "config.toml";
// The marker Codex looks for where the user's configuration names none.
inline constexpr std::string_view kDefaultMarker = ".git";
// The trust level under which Codex reads a project's configuration.
inline constexpr std::string_view kTrusted = "trusted";

// The project configurations there are for `workingFolder` (a real path) and whether Codex reads
// each, from the root down. `trustLevels` is "[projects."<folder>"] trust_level" by folder, and
// `markers` "project_root_markers", of the user's configuration.
struct Layer {
    std::string path;
    bool trusted = false;
    bool operator==(const Layer&) const = default;
};
std::vector<Layer> layers(const std::string& workingFolder,
                          const std::map<std::string, std::string, std::less<>>& trustLevels,
                          const std::optional<std::vector<std::string>>& markers,
                          const FileInterface& files = FileInterface::real());

}  // namespace corvane::CodexProjectLayers
