// Which files are on the shelf: those that lie directly in the tray folder. Paths are compared
// lexically, after standardizing; symbolic links are not followed.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace corvane::TrayShelfOwnership {

// The folder a path lies directly in, standardized: "/w/tray/./a" and "/w/tray/sub/../a" both
// lie in "/w/tray", and "/w/tray/sub/x/.." (that is "/w/tray/sub") lies in "/w/tray" too.
// Nothing for the empty path and for "/", which lie in no folder.
std::optional<std::string> standardizedFolder(std::string_view path);

// Whether the file lies directly in the tray folder (not in a folder below it, not the tray
// itself).
bool owns(std::string_view file, std::string_view tray);

// The files that lie directly in the tray folder, in their order.
std::vector<std::string> filter(const std::vector<std::string>& files, std::string_view tray);

}  // namespace corvane::TrayShelfOwnership
