#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "Foundation/FileSystem.h"
#include "Foundation/SystemError.h"
#include "Policy/PolicyFile.h"
#include "Support/TemporaryFolder.h"

namespace corvane {
namespace {

using Reason = UntrustedPolicyFile::Reason;

// Another user's id, for files given away as root.
constexpr uid_t kOtherUser = 4242;

// A project folder with a policy file in it, both with the modes people usually have, whatever
// the umask of the test.
class PolicyFileTest : public ::testing::Test {
protected:
    TemporaryFolder folder;
    const uid_t me = ::geteuid();
    std::string root = folder.file("proj");
    std::string dotFolder = folder.file("proj/.corvane");
    std::string file = folder.file("proj/.corvane/policy.yaml");

    void SetUp() override {
        folder.write("proj/.corvane/policy.yaml", "allow:\n  - Bash(*)\n");
        setMode(root, 0755);
        setMode(dotFolder, 0755);
        setMode(file, 0644);
    }

    static void setMode(const std::string& path, mode_t mode) { ASSERT_EQ(::chmod(path.c_str(), mode), 0) << path; }
    void link(const std::string& destination, const std::string& at) const {
        ASSERT_EQ(::symlink(destination.c_str(), at.c_str()), 0) << at;
    }

    // Why the project file is refused for `user`; nothing when it is read.
    std::optional<UntrustedPolicyFile> refusal(uid_t user) const {
        try {
            const std::optional<PolicyFile> opened = PolicyFile::openShared(file, user);
            EXPECT_TRUE(opened.has_value());
            if (opened) {
                EXPECT_EQ(opened->readText(), "allow:\n  - Bash(*)\n");
            }
        } catch (const UntrustedPolicyFile& error) {
            return error;
        }
        return std::nullopt;
    }
};

TEST_F(PolicyFileTest, AProjectFileOfTheUsersOwnIsRead) {
    EXPECT_FALSE(refusal(me).has_value());
    // Others may read it; only writing is theirs to be kept from.
    setMode(file, 0444);
    setMode(dotFolder, 0555);
    EXPECT_FALSE(refusal(me).has_value());
    setMode(dotFolder, 0755);
}

TEST_F(PolicyFileTest, AProjectFileOthersCanChangeIsRefused) {
    struct Case {
        std::string name;
        mode_t folderMode;
        mode_t fileMode;
        bool folderRefused;
        std::string description;
    };
    const Case cases[] = {
        {"a group-writable file", 0755, 0664, false,
         "other users can change it (mode 0664): only its deny rules are used"},
        {"a world-writable file", 0755, 0666, false,
         "other users can change it (mode 0666): only its deny rules are used"},
        {"a group-writable folder", 0775, 0644, true,
         "other users can change its folder " + dotFolder + " (mode 0775): only its deny rules are used"},
        {"a world-writable folder", 0777, 0644, true,
         "other users can change its folder " + dotFolder + " (mode 0777): only its deny rules are used"},
        {"a shared folder like /tmp", 01777, 0644, true,
         "other users can change its folder " + dotFolder + " (mode 1777): only its deny rules are used"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        setMode(dotFolder, c.folderMode);
        setMode(file, c.fileMode);
        const std::optional<UntrustedPolicyFile> refused = refusal(me);
        ASSERT_TRUE(refused.has_value());
        EXPECT_EQ(refused->reason(), Reason::writableByOthers);
        EXPECT_EQ(refused->folder(), c.folderRefused);
        EXPECT_EQ(refused->path(), c.folderRefused ? dotFolder : file);
        EXPECT_EQ(refused->description(), c.description);
    }
}

// As root the test gives the folder away; as any other user it names another user as the one
// the companion runs as, so that its own folder is someone else's.
TEST_F(PolicyFileTest, AFolderOfAnotherUserIsRefused) {
    uid_t user = me;
    if (me == 0) {
        ASSERT_EQ(::chown(dotFolder.c_str(), kOtherUser, static_cast<gid_t>(-1)), 0);
    } else {
        user = me + 1;
    }
    const std::optional<UntrustedPolicyFile> refused = refusal(user);
    ASSERT_TRUE(refused.has_value());
    EXPECT_EQ(refused->reason(), Reason::foreignOwner);
    EXPECT_TRUE(refused->folder());
    const uid_t owner = me == 0 ? kOtherUser : me;
    EXPECT_EQ(refused->description(), "its folder " + dotFolder + " is owned by user " + std::to_string(owner) +
                                          ", not by you or root: only its deny rules are used");
}

TEST_F(PolicyFileTest, AFileOfAnotherUserIsRefused) {
    if (me != 0) GTEST_SKIP() << "only root can give a file to another user";
    ASSERT_EQ(::chown(file.c_str(), kOtherUser, static_cast<gid_t>(-1)), 0);
    const std::optional<UntrustedPolicyFile> refused = refusal(0);
    ASSERT_TRUE(refused.has_value());
    EXPECT_EQ(refused->reason(), Reason::foreignOwner);
    EXPECT_FALSE(refused->folder());
    EXPECT_EQ(refused->description(), "owned by user 4242, not by you or root: only its deny rules are used");
    // Another user's file is theirs to trust.
    EXPECT_FALSE(refusal(kOtherUser).has_value());
}

TEST_F(PolicyFileTest, RootsFilesCountForEveryUser) {
    if (me != 0) GTEST_SKIP() << "only root can make files of root's";
    EXPECT_FALSE(refusal(kOtherUser).has_value());
}

TEST_F(PolicyFileTest, ALinkAtTheFilesNameIsFollowedAndWhatItReachesIsChecked) {
    folder.write("dotfiles/app.yaml", "allow:\n  - Bash(*)\n");
    setMode(folder.file("dotfiles/app.yaml"), 0644);
    ASSERT_EQ(::unlink(file.c_str()), 0);
    link(folder.file("dotfiles/app.yaml"), file);
    EXPECT_FALSE(refusal(me).has_value());

    setMode(folder.file("dotfiles/app.yaml"), 0666);
    const std::optional<UntrustedPolicyFile> refused = refusal(me);
    ASSERT_TRUE(refused.has_value());
    EXPECT_EQ(refused->reason(), Reason::writableByOthers);
    EXPECT_EQ(refused->path(), file);

    // A link that leads nowhere is a file out of reach.
    ASSERT_EQ(::unlink(file.c_str()), 0);
    link(folder.file("dotfiles/gone.yaml"), file);
    EXPECT_THROW(PolicyFile::openShared(file, me), SystemError);
}

// A link at ".corvane" is followed only from a root folder no other user can change: else
// another user could point it at a folder of the user's own, with rules meant for elsewhere.
TEST_F(PolicyFileTest, ALinkAtTheFoldersNameIsFollowedOnlyFromARootOthersCannotChange) {
    folder.write("shared/.corvane/policy.yaml", "allow:\n  - Bash(*)\n");
    setMode(folder.file("shared/.corvane"), 0755);
    setMode(folder.file("shared/.corvane/policy.yaml"), 0644);
    FileSystem::createDirectories(folder.file("other"));
    setMode(folder.file("other"), 0755);
    const std::string linked = folder.file("other/.corvane/policy.yaml");
    link(folder.file("shared/.corvane"), folder.file("other/.corvane"));

    const auto refusalOf = [&](const std::string& path) -> std::optional<UntrustedPolicyFile> {
        try {
            EXPECT_TRUE(PolicyFile::openShared(path, me).has_value());
        } catch (const UntrustedPolicyFile& error) {
            return error;
        }
        return std::nullopt;
    };
    EXPECT_FALSE(refusalOf(linked).has_value());

    // The folder it leads to is checked like any.
    setMode(folder.file("shared/.corvane"), 0777);
    std::optional<UntrustedPolicyFile> refused = refusalOf(linked);
    ASSERT_TRUE(refused.has_value());
    EXPECT_EQ(refused->reason(), Reason::writableByOthers);
    setMode(folder.file("shared/.corvane"), 0755);

    // From a root others can change the link is never followed.
    setMode(folder.file("other"), 0777);
    refused = refusalOf(linked);
    ASSERT_TRUE(refused.has_value());
    EXPECT_EQ(refused->reason(), Reason::linkInSharedPlace);
    EXPECT_EQ(refused->description(),
              "its folder " + folder.file("other/.corvane") +
                  " is a link in a folder another user can change: only its deny rules are used");
}

TEST_F(PolicyFileTest, NothingThereIsNoFile) {
    EXPECT_FALSE(PolicyFile::openShared(folder.file("nowhere/.corvane/policy.yaml"), me).has_value());
    folder.write("plain/.corvane", "a file where the folder belongs");
    EXPECT_FALSE(PolicyFile::openShared(folder.file("plain/.corvane/policy.yaml"), me).has_value());
    link(folder.file("gone"), folder.file("proj/.corvane2"));
    EXPECT_FALSE(PolicyFile::openShared(folder.file("proj/.corvane2/policy.yaml"), me).has_value());
    ASSERT_EQ(::unlink(file.c_str()), 0);
    EXPECT_FALSE(PolicyFile::openShared(file, me).has_value());
    EXPECT_FALSE(PolicyFile::open(file).has_value());
}

// The global file is the user's own wherever it lives: it is read as it is.
TEST_F(PolicyFileTest, TheGlobalFileIsReadWithoutTheCheck) {
    setMode(file, 0666);
    const std::optional<PolicyFile> opened = PolicyFile::open(file);
    ASSERT_TRUE(opened.has_value());
    EXPECT_EQ(opened->readText(), "allow:\n  - Bash(*)\n");

    FileSystem::createDirectories(folder.file("folder.yaml"));
    EXPECT_THROW(PolicyFile::open(folder.file("folder.yaml")), SystemError);
    folder.write("latin1.yaml", "allow:\n  - Read(caf\xE9)\n");
    EXPECT_THROW(PolicyFile::open(folder.file("latin1.yaml"))->readText(), SystemError);
}

TEST_F(PolicyFileTest, TheIdentityTellsAReplacedFileFromTheSameOne) {
    const PolicyFile::Identity before = PolicyFile::open(file)->identity();
    EXPECT_EQ(PolicyFile::open(file)->identity(), before);
    // Same size, same text even: another file.
    FileSystem::writeFileAtomically(file, "allow:\n  - Bash(*)\n", 0644);
    const PolicyFile::Identity after = PolicyFile::open(file)->identity();
    EXPECT_FALSE(after == before);
    EXPECT_EQ(after.size, before.size);
}

}  // namespace
}  // namespace corvane
