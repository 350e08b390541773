// Where the workspace lives: a root folder (CORVANE_WORKSPACE, else "Corvane" in the home
// folder) holding the "workspace" and "tray" folders, and the rules that name files placed there.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <functional>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "Foundation/Environment.h"
#include "Foundation/FileInterface.h"

namespace corvane {

// No root can be named: CORVANE_WORKSPACE is unset or empty and there is no home folder.
class WorkspaceError : public std::runtime_error {
public:
    enum class Kind { noHomeFolder };
    explicit WorkspaceError(Kind kind);
    Kind kind;
};

struct WorkspaceLayout {
    // The variable that names another root folder.
    static constexpr std::string_view environmentOverride = "CORVANE_WORKSPACE";
    // The root's name inside the home folder.
    static constexpr std::string_view defaultRootName = "Corvane";
    // The mode of the folders the layout creates.
    static constexpr mode_t folderMode = 0700;

    std::string root;

    // The general workspace folder, "workspace" in the root.
    std::string workspace() const;
    // The shelf's folder, "tray" in the root.
    std::string tray() const;

    // The root named by CORVANE_WORKSPACE when it is set and not empty (taken as written: no "~"
    // expansion), else "Corvane" in the home folder. A relative root counts from
    // `currentFolder`, so the tray is an absolute path like the files dropped onto it. Throws
    // WorkspaceError when neither names a root.
    static WorkspaceLayout resolve(const Environment& environment, std::string_view currentFolder);

    // Creates the workspace folder and then the tray folder (0700, with the folders above them);
    // folders that are there are success. The first failure is thrown as it is, and nothing
    // after it is tried.
    void ensureExists(FileInterface& files = FileInterface::real()) const;

    // `name` when it is not taken, else the first of "stem 2.ext", "stem 3.ext", ... ("stem 2"
    // without an extension) that is not. Names are compared as exact bytes.
    static std::string uniqueName(const std::string& name, const std::set<std::string>& existing);

    // The names of the files brought into one folder together: each as `uniqueName` gives it
    // against the folder's names and the names claimed before it. The next number to try is
    // remembered per name, so many files of one name cost time in proportion to their number.
    class UniqueNames {
    public:
        // Whether a name is in the folder; asked once for each name tried.
        using Lookup = std::function<bool(const std::string&)>;

        explicit UniqueNames(Lookup isInFolder) : isInFolder_(std::move(isInFolder)) {}
        // The folder's names are `existing`, read, never copied: it must outlive this value.
        explicit UniqueNames(const std::set<std::string>& existing)
            : UniqueNames([&existing](const std::string& name) { return existing.contains(name); }) {}
        explicit UniqueNames(std::set<std::string>&&) = delete;

        // The unique name for `name`, which is taken from now on.
        std::string claim(const std::string& name);

    private:
        struct Numbering {
            std::string stem;
            std::optional<std::string> extension;
            std::size_t next = 2;  // every lower number's name is taken
        };

        bool isTaken(const std::string& name) const;

        Lookup isInFolder_;
        std::unordered_set<std::string> claimed_;
        std::unordered_map<std::string, Numbering> numberings_;
    };

    // The file name for an image dropped without a file: the hint's last component without its
    // extension, followed by "." and `extension`; "Dropped image." and `extension` when there is
    // no usable hint. The hint comes from another application: one that is empty, "." or "..",
    // or holds NUL, counts as none, so it never names a place outside the folder. An extension
    // that holds "/" or NUL is left out with its dot.
    static std::string droppedImageName(const std::optional<std::string>& hint, std::string_view extension);

    bool operator==(const WorkspaceLayout&) const = default;
};

}  // namespace corvane
