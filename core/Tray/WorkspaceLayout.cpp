/*
 * Names the folders the companion works in and the files put there. resolve takes the root from
 * the environment override or else from a folder under the home folder, and makes a relative root
 * absolute against the current folder. ensureExists creates the workspace and tray folders below
 * that root. UniqueNames hands out names that neither exist in the folder nor were claimed before.
 * It numbers a taken name as "stem N.ext" and keeps one counter per name across claims.
 */
#include "Tray/WorkspaceLayout.h"

#include "Foundation/Locations.h"
#include "Foundation/Path.h"

namespace corvane {

namespace {

// A kind that no case lists falls through to the generic sentence below.
std::string_view describe(WorkspaceError::Kind kind) {
    switch (kind) {
        case WorkspaceError::Kind::noHomeFolder:
            return "There is no home folder to keep the workspace in. Set CORVANE_WORKSPACE to a folder.";
    }
    return "The workspace folder cannot be named.";
}

// The explicit length of 2 keeps the NUL in the set; a plain "/\0" literal would end at the NUL
// and test only for '/'.
bool holdsSlashOrNul(std::string_view text) { return text.find_first_of(std::string_view("/\0", 2)) != text.npos; }

constexpr std::string_view kDroppedImageStem = "Dropped image";

}  // namespace

WorkspaceError::WorkspaceError(Kind kind) : std::runtime_error(std::string(describe(kind))), kind(kind) {}

std::string WorkspaceLayout::workspace() const { return Path::join(root, "workspace"); }

std::string WorkspaceLayout::tray() const { return Path::join(root, "tray"); }

WorkspaceLayout WorkspaceLayout::resolve(const Environment& environment, std::string_view currentFolder) {
    std::string root;
    if (auto configured = nonEmpty(environment, environmentOverride)) {
        root = *configured;
    } else if (auto home = Locations::homeFolder(environment)) {
        root = Path::join(*home, defaultRootName);
    } else {
        throw WorkspaceError(WorkspaceError::Kind::noHomeFolder);
    }
    // A relative root is taken against the given current folder: "ws" with "/a" becomes "/a/ws".
    if (!Path::isAbsolute(root)) root = Path::join(currentFolder, root);
    return WorkspaceLayout{std::move(root)};
}

void WorkspaceLayout::ensureExists(FileInterface& files) const {
    files.createDirectories(workspace(), folderMode);
    files.createDirectories(tray(), folderMode);
}

std::string WorkspaceLayout::uniqueName(const std::string& name, const std::set<std::string>& existing) {
    return UniqueNames(existing).claim(name);
}

bool WorkspaceLayout::UniqueNames::isTaken(const std::string& name) const {
    return isInFolder_(name) || claimed_.contains(name);
}

std::string WorkspaceLayout::UniqueNames::claim(const std::string& name) {
    if (!isTaken(name)) {
        claimed_.insert(name);
        return name;
    }
    // The stem and extension are split only the first time a name is numbered; later claims of
    // that name continue from its stored counter.
    auto [entry, isNew] = numberings_.try_emplace(name);
    Numbering& numbering = entry->second;
    if (isNew) {
        numbering.stem = Path::withoutExtension(name);
        numbering.extension = Path::extension(name);
    }
    // Names are only ever added, so a number found taken stays taken: the search for the next
    // file of this name starts where this one ends. At most as many numbers are taken as there
    // are names, so it ends.
    for (;; ++numbering.next) {
        // For "x.png", when next is 2, the candidate is "x 2.png".
        std::string candidate = numbering.stem + " " + std::to_string(numbering.next);
        // A name without an extension gets no trailing dot.
        if (numbering.extension) candidate += "." + *numbering.extension;
        if (!isTaken(candidate)) {
            // Moving past the number just claimed means the next claim of this name does not test
            // it again.
            ++numbering.next;
            claimed_.insert(candidate);
            return candidate;
        }
    }
}

std::string WorkspaceLayout::droppedImageName(const std::optional<std::string>& hint, std::string_view extension) {
    std::string stem;
    // A hint that holds a NUL is ignored. So is a last component of ".", "..", or one that holds a
    // slash or NUL.
    if (hint && hint->find('\0') == std::string::npos) {
        const std::string component = Path::lastComponent(*hint);
        if (component != "." && component != ".." && !holdsSlashOrNul(component))
            stem = Path::withoutExtension(component);
    }
    // When the hint gave nothing usable, the name falls back to "Dropped image".
    if (stem.empty() || stem == "/" || stem == ".") stem = kDroppedImageStem;
    // An extension that holds a slash or NUL is dropped, so the name is the stem alone, such as
    // "Dropped image".
    if (holdsSlashOrNul(extension)) return stem;
    return stem + "." + std::string(extension);
}

}  // namespace corvane
