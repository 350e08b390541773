// One policy file opened for reading: its descriptor, what the system says of it, and its text.
// A project's file lives in a folder anyone may share (a clone, a checkout in /tmp), so its allow
// rules and settings only count when neither it nor its ".corvane" folder could have been
// written by another user, as git refuses a repository owned by someone else. What is checked is what is read: the
// folder and the file are examined through the descriptors opened, never by a second look at a path.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <exception>
#include <optional>
#include <string>

#include "Foundation/SystemCall.h"

namespace corvane {

// A project's policy file (or its folder) that another user could have written: of its rules
// only the deny rules are used (a deny rule can only tighten the policy), and it is not edited.
// The last two reasons refuse an edit only (see PolicyFolder).
class UntrustedPolicyFile : public std::exception {
public:
    enum class Reason {
        foreignOwner,       // owned by neither the user nor root
        writableByOthers,   // group- or world-writable
        linkInSharedPlace,  // the folder is a link in a folder of another user, or one others can change
        linkOutOfFolder,    // the file is a link out of its folder, to a place no check covers
        replacedDuringEdit  // the folder's name was given to another folder (or a link) during an edit
    };

    // `path` is the file, or its folder when `folder` is true; `owner` and `mode` are its own.
    UntrustedPolicyFile(std::string path, bool folder, Reason reason, uid_t owner, mode_t mode);

    const std::string& path() const { return path_; }
    bool folder() const { return folder_; }
    Reason reason() const { return reason_; }
    // E.g. "owned by user 1001, not by you or root: only its deny rules are used".
    const std::string& description() const { return description_; }
    const char* what() const noexcept override { return description_.c_str(); }

private:
    std::string path_;
    bool folder_;
    Reason reason_;
    std::string description_;
};

class PolicyFile {
public:
    // What tells one version of a file from another: a file replaced (even by one of the same
    // size) has another inode, and an edit in place moves its change time.
    struct Identity {
        dev_t device = 0;
        ino_t inode = 0;
        off_t size = 0;
        timespec modified{};
        timespec changed{};

        bool operator==(const Identity& other) const;
    };

    // The file at `path`, links followed; nothing when nothing is there. Throws SystemError: a
    // link that leads nowhere (ENOENT; the policy it stands for may hold deny rules), a folder
    // (EISDIR), anything else that is no regular file, and any failure to open it.
    static std::optional<PolicyFile> open(const std::string& path);

    // A project's file ("<root>/.corvane/policy.yaml"), which counts only when the folder
    // holding it and the file itself are owned by `user` or root and neither is group- or
    // world-writable; throws UntrustedPolicyFile otherwise, else as `open`. A link at the file's
    // name is followed (only the user or root could have put it in such a folder) and the file
    // it leads to is checked. A link at the folder's name is followed only when the root folder
    // holding it passes the same check (else another user could have put it there, pointing at
    // a folder of the user's own); the folder it leads to is checked too.
    static std::optional<PolicyFile> openShared(const std::string& path, uid_t user);

    // Throws UntrustedPolicyFile when the entry `status` describes (the file at `path`, or the
    // folder there when `folder`) is owned by neither `user` nor root, or is group- or
    // world-writable: the check a project's file and folder pass to be read and to be edited.
    static void checkTrusted(const struct stat& status, uid_t user, const std::string& path, bool folder);
    // Whether the entry passes checkTrusted.
    static bool isTrusted(const struct stat& status, uid_t user);
    // The folder a link at `folderPath` (".corvane", named in `root`, a descriptor on `rootPath`)
    // leads to, as an O_PATH descriptor; -1 when it leads to no folder. Followed only when the
    // root passes checkTrusted: else another user could have put the link there, pointing at a
    // folder of the user's own (UntrustedPolicyFile, linkInSharedPlace). Reading and editing a
    // project's file both follow such a link this way.
    static int followFolderLink(int root, const std::string& rootPath, const std::string& folderPath, uid_t user);

    PolicyFile(PolicyFile&&) noexcept = default;
    PolicyFile& operator=(PolicyFile&&) noexcept = default;

    const std::string& path() const { return path_; }
    Identity identity() const;
    // The whole text as it is now. Throws SystemError (EILSEQ when it is not UTF-8).
    std::string readText() const;

private:
    friend class PolicyFolder;
    PolicyFile(std::string path, Descriptor descriptor, const struct stat& status);

    std::string path_;
    Descriptor descriptor_;
    struct stat status_;
};

}  // namespace corvane
