// The folder of one policy file, opened once for an edit. The file is read, created and replaced
// through the folder's descriptor, never by its path again, so an edit lands in the folder that
// was opened (and, for a project, checked) even when another folder or a link takes that
// folder's name meanwhile; a project's edit then fails instead of taking effect elsewhere.
#pragma once

#include <sys/types.h>

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Foundation/SystemCall.h"

namespace corvane {

class PolicyFolder {
public:
    // Runs before every write is named into place (see FileSystem::writeFileAtomicallyAt).
    using Hook = std::function<void()>;

    // The global file's folder, the user's own: not checked, links on its path followed. With
    // `create` a missing folder is made 0700 with every missing folder above it; without, a
    // missing folder is nothing.
    static std::optional<PolicyFolder> openGlobal(const std::string& path, bool create, Hook beforeWrite = {});

    // The ".corvane" folder of a project's file ("<root>/.corvane/policy.yaml"): the root is
    // opened as it is named, then ".corvane" in it, never following a link there unless the root
    // passes the check of PolicyFile::checkTrusted (as reading does); the folder reached must
    // pass that check too (else UntrustedPolicyFile). With `create` a missing root is made (0700,
    // with the folders above it) and so is a missing ".corvane" (0700); without, either missing
    // (or a file in the folder's place, or a link that leads to no folder) is nothing. Before
    // each write the root's ".corvane" must still be the folder checked, else the write is
    // dropped and UntrustedPolicyFile (replacedDuringEdit) is thrown. Throws SystemError.
    static std::optional<PolicyFolder> openProject(const std::string& path, uid_t user, bool create,
                                                   Hook beforeWrite = {});

    PolicyFolder(PolicyFolder&&) noexcept = default;
    PolicyFolder& operator=(PolicyFolder&&) noexcept = default;

    // The file's whole text; nothing when nothing is at its name. A link at the name is followed:
    // for the global file wherever it leads; for a project's file only to another name in the
    // same folder (a link out of it throws UntrustedPolicyFile, linkOutOfFolder, unless it leads
    // nowhere). A project's file must pass PolicyFile::checkTrusted. Throws SystemError as
    // PolicyFile::open does (a link that leads nowhere, a folder, not UTF-8, ...).
    std::optional<std::string> readText();

    // Replaces the file last read (where its links led) with `text`, keeping its permission bits.
    void replace(std::string_view text);

    // Writes `text` as the file when nothing (not even a link) is at its name, with exactly
    // `mode`, or the default mode without one; false when something is there.
    bool createIfAbsent(std::string_view text, std::optional<mode_t> mode);

private:
    PolicyFolder(std::string path, std::optional<uid_t> checkedFor, Hook beforeWrite);

    // Takes ownership of a descriptor (closed with the folder); gives it back.
    int keep(int descriptor);
    // The hook, then for a project the check that the folder still has its name.
    void beforeNaming() const;

    std::string path_;                 // the policy file's path, for errors
    std::optional<uid_t> checkedFor_;  // the user a project's folder and file were checked for
    Hook beforeWrite_;
    std::vector<Descriptor> descriptors_;  // every descriptor opened, closed at the end
    int root_ = -1;                        // a project's root folder
    int folder_ = -1;                      // the folder holding the file's name
    std::string name_;                     // the file's name in it
    bool throughLink_ = false;             // a project's folder reached through a link at its name
    dev_t folderDevice_ = 0;
    ino_t folderInode_ = 0;
    // Where the file was found by readText (links followed), and its permission bits.
    int fileFolder_ = -1;
    std::string fileName_;
    mode_t fileMode_ = 0;
};

}  // namespace corvane
