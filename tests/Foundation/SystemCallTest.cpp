/*
 * Tests Descriptor, the owner of a file descriptor, and the SystemCall wrappers around openat,
 * readlinkat and fstat, using files in a TemporaryFolder. Failing calls are checked for the errno
 * they leave, or for the SystemError that statusOf throws.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <string>
#include <utility>

#include "Foundation/SystemCall.h"
#include "Foundation/SystemError.h"
#include "Support/TemporaryFolder.h"

namespace corvane {
namespace {

// F_GETFD fails on a descriptor that is not open, so -1 here means closed.
bool isOpenDescriptor(int fd) { return ::fcntl(fd, F_GETFD) != -1; }

// Follows one descriptor through moves. A moved-from Descriptor closes nothing, and move
// assignment closes what the target held before. release() hands the number out without closing
// it, and reset() takes it back, so it is closed when the block ends.
TEST(DescriptorTest, ClosesWhatItHoldsOnceWhereverItIsMovedAndNeverWhatItHandedOver) {
    TemporaryFolder folder;
    const std::string path = folder.write("file", "x");
    int first = -1;
    {
        Descriptor outer;
        {
            Descriptor inner(SystemCall::openAt(AT_FDCWD, path, O_RDONLY));
            first = inner.get();
            ASSERT_TRUE(inner.isOpen());
            outer = std::move(inner);
            EXPECT_FALSE(inner.isOpen());
        }
        EXPECT_TRUE(isOpenDescriptor(first));  // the moved-from one closed nothing
        Descriptor second(SystemCall::openAt(AT_FDCWD, path, O_RDONLY));
        const int secondFd = second.get();
        outer = std::move(second);  // closes the first
        EXPECT_FALSE(isOpenDescriptor(first));
        EXPECT_EQ(outer.get(), secondFd);
        const int handed = outer.release();
        EXPECT_FALSE(outer.isOpen());
        EXPECT_TRUE(isOpenDescriptor(handed));
        outer.reset(handed);
    }
    EXPECT_FALSE(isOpenDescriptor(first));
}

// openAt sets close-on-exec without being asked. On failure it returns -1 and leaves errno for the
// caller. isMissing is true for a missing name and for a file in the middle of the path, but false
// for a permission error.
TEST(SystemCallTest, OpenAtClosesOnExecAndSaysWhyItFailed) {
    TemporaryFolder folder;
    const Descriptor root(SystemCall::openAt(AT_FDCWD, folder.path(), O_RDONLY | O_DIRECTORY));
    ASSERT_TRUE(root.isOpen());
    EXPECT_EQ(::fcntl(root.get(), F_GETFD) & FD_CLOEXEC, FD_CLOEXEC);

    // The name is resolved relative to the directory descriptor, not the working directory.
    const Descriptor made(SystemCall::openAt(root.get(), "new", O_CREAT | O_EXCL | O_WRONLY, 0600));
    ASSERT_TRUE(made.isOpen());
    EXPECT_TRUE(folder.exists("new"));
    // O_EXCL makes the second create fail because the file now exists.
    EXPECT_EQ(SystemCall::openAt(root.get(), "new", O_CREAT | O_EXCL | O_WRONLY, 0600), -1);
    EXPECT_EQ(errno, EEXIST);
    EXPECT_EQ(SystemCall::openAt(root.get(), "missing", O_RDONLY), -1);
    EXPECT_TRUE(SystemCall::isMissing(errno));
    EXPECT_EQ(SystemCall::openAt(root.get(), "new/below", O_RDONLY), -1);
    EXPECT_TRUE(SystemCall::isMissing(errno));  // ENOTDIR: a file on the way
    EXPECT_FALSE(SystemCall::isMissing(EACCES));
}

// readLinkAt must return the whole target even at 255, 256 and 1504 bytes. For a path that is not
// a link, or does not exist, it returns nullopt and stores errno in error.
TEST(SystemCallTest, ReadLinkGivesTheWholeDestinationOrWhyThereIsNone) {
    TemporaryFolder folder;
    folder.write("file", "x");
    // Longer than every buffer readlink is first tried with.
    const std::string longDestination = std::string(1500, 'd') + "/end";
    const std::string destinations[] = {"file", std::string(255, 'a'), std::string(256, 'b'), longDestination};
    int index = 0;
    for (const std::string& destination : destinations) {
        const std::string name = "link" + std::to_string(index++);
        // A symlink's target need not exist, so the long made-up targets can be stored as they
        // are.
        ASSERT_EQ(::symlink(destination.c_str(), folder.file(name).c_str()), 0);
        int error = 0;
        EXPECT_EQ(SystemCall::readLinkAt(AT_FDCWD, folder.file(name), error), destination) << name;
    }

    int error = 0;
    EXPECT_EQ(SystemCall::readLinkAt(AT_FDCWD, folder.file("file"), error), std::nullopt);
    EXPECT_EQ(error, EINVAL);
    EXPECT_EQ(SystemCall::readLinkAt(AT_FDCWD, folder.file("missing"), error), std::nullopt);
    EXPECT_EQ(error, ENOENT);
    // An O_PATH directory descriptor also works as the base for reading a link.
    const Descriptor root(SystemCall::openAt(AT_FDCWD, folder.path(), O_PATH | O_DIRECTORY));
    EXPECT_EQ(SystemCall::readLinkAt(root.get(), "link0", error), "file");
}

// statusOf returns the stat result. On failure it throws SystemError carrying the errno, the
// operation "stat" and the path it was given. ADD_FAILURE marks the case where nothing was thrown.
TEST(SystemCallTest, StatusOfAClosedDescriptorIsAnErrorNamingThePath) {
    TemporaryFolder folder;
    const std::string path = folder.write("file", "four");
    const Descriptor file(SystemCall::openAt(AT_FDCWD, path, O_RDONLY));
    EXPECT_EQ(SystemCall::statusOf(file.get(), path).st_size, 4);
    try {
        SystemCall::statusOf(-1, path);
        ADD_FAILURE() << "no error";
    } catch (const SystemError& error) {
        EXPECT_EQ(error.code, EBADF);
        EXPECT_EQ(error.operation, "stat");
        EXPECT_EQ(error.path, path);
    }
}

}  // namespace
}  // namespace corvane
