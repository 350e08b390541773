#include "Tray/TrayShelfOwnership.h"

#include "Foundation/Path.h"

namespace corvane::TrayShelfOwnership {

std::optional<std::string> standardizedFolder(std::string_view path) {
    // Standardize first, so a final "." or ".." is resolved before its folder is taken.
    const std::string standardized = Path::standardized(path);
    if (standardized.empty() || standardized == "/") return std::nullopt;
    // A relative path that climbs only ("..", "../..") lies one step further up.
    if (Path::lastComponent(standardized) == "..") return Path::join(standardized, "..");
    if (standardized == ".") return std::string("..");
    const std::string folder = Path::parent(standardized);
    return folder.empty() ? std::string(".") : folder;
}

bool owns(std::string_view file, std::string_view tray) {
    if (tray.empty()) return false;
    const auto folder = standardizedFolder(file);
    return folder && *folder == Path::standardized(tray);
}

std::vector<std::string> filter(const std::vector<std::string>& files, std::string_view tray) {
    std::vector<std::string> owned;
    for (const std::string& file : files) {
        if (owns(file, tray)) owned.push_back(file);
    }
    return owned;
}

}  // namespace corvane::TrayShelfOwnership
