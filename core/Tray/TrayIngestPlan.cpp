#include "Tray/TrayIngestPlan.h"

#include "Foundation/Path.h"
#include "Tray/TrayShelfOwnership.h"
#include "Tray/WorkspaceLayout.h"

namespace corvane {

namespace {

// Whether the standardized `folder` is the standardized `path` itself or a folder above it,
// told lexically; an absolute and a relative path are never compared.
bool isSameOrAbove(const std::string& folder, const std::string& path) {
    if (Path::isAbsolute(folder) != Path::isAbsolute(path)) return false;
    if (folder == path || folder == "/") return true;
    return path.size() > folder.size() && path.starts_with(folder) && path[folder.size()] == '/';
}

// The name a dropped file keeps in the tray; nothing when the path names no file that can be
// brought in there.
std::optional<std::string> ingestName(const std::string& source, const std::string& tray) {
    if (source.find('\0') != std::string::npos) return std::nullopt;
    // The name is taken from the standardized path, so "/a/b/.." is "a", never "..".
    const std::string standardized = Path::standardized(source);
    const std::string name = Path::lastComponent(standardized);
    if (name.empty() || name == "/" || name == "." || name == "..") return std::nullopt;
    if (TrayShelfOwnership::owns(source, tray)) return std::nullopt;
    // The tray folder, or a folder holding it, would be copied into itself.
    if (isSameOrAbove(standardized, Path::standardized(tray))) return std::nullopt;
    return name;
}

TrayIngestDisposition dispositionFor(const TrayIngestGesture& gesture) {
    return gesture.moves() ? TrayIngestDisposition::move : TrayIngestDisposition::copy;
}

}  // namespace

TrayIngestGesture TrayIngestGesture::fromPointerDrag(std::optional<bool> sourceAllowsMove, bool optionHeld) {
    return drag(sourceAllowsMove.value_or(false) && !optionHeld);
}

bool TrayIngestGesture::moves() const {
    const auto* drag = std::get_if<Drag>(&value);
    return drag != nullptr && drag->allowsMove;
}

TrayIngestDisposition decideTrayIngestDisposition(const std::string& source, const std::string& tray,
                                                  const TrayIngestGesture& gesture) {
    if (!ingestName(source, tray)) return TrayIngestDisposition::refuse;
    return dispositionFor(gesture);
}

std::string TrayIngestPlan::Item::name() const { return Path::lastComponent(destination); }

TrayIngestPlan TrayIngestPlan::plan(const std::vector<std::string>& sources, const std::string& tray,
                                    const std::set<std::string>& existing, const TrayIngestGesture& gesture) {
    TrayIngestPlan result;
    WorkspaceLayout::UniqueNames names(existing);
    std::set<std::string> planned;  // standardized sources already in the plan
    for (const std::string& source : sources) {
        const auto name = ingestName(source, tray);
        // The same file dropped twice is brought in once: a second move could only fail, and a
        // second copy would be a duplicate nobody asked for.
        if (!name || !planned.insert(Path::standardized(source)).second) continue;
        result.items.push_back(Item{source, Path::join(tray, names.claim(*name)), dispositionFor(gesture)});
    }
    return result;
}

std::vector<std::string> TrayIngestPlan::names() const {
    std::vector<std::string> result;
    result.reserve(items.size());
    for (const Item& item : items) result.push_back(item.name());
    return result;
}

}  // namespace corvane
