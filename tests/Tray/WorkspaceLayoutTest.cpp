/*
 * Checks WorkspaceLayout in four areas. First, resolving the root folder from the environment
 * variable or the home folder. Second, the workspace and tray paths under that root. Third,
 * creating root, workspace and tray at mode 0700, both on disk and through an in-memory file
 * interface, stopping at the first failure. Fourth, choosing unique names for dropped files, where
 * UniqueNames, claiming names one by one, must agree with uniqueName applied to the folder plus
 * every earlier claim.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "Foundation/FileSystem.h"
#include "Foundation/SystemError.h"
#include "Support/MemoryFileInterface.h"
#include "Support/TemporaryFolder.h"
#include "Support/UmaskScope.h"
#include "Tray/WorkspaceLayout.h"

namespace corvane {
namespace {

using testsupport::MemoryFileInterface;
using Operation = MemoryFileInterface::Operation;

// The paths of the folders the files hold.
std::vector<std::string> foldersIn(const MemoryFileInterface& files) {
    std::vector<std::string> folders;
    // Every entry in the memory interface must be a folder at mode 0700, so any file or looser
    // mode fails the caller. Paths come back in path order: "/w/tray" is listed before
    // "/w/workspace" even though the workspace is made first.
    for (const auto& [path, entry] : files.entries()) {
        EXPECT_EQ(entry.kind, MemoryFileInterface::Entry::Kind::folder) << path;
        EXPECT_EQ(entry.mode, mode_t{0700}) << path;
        folders.push_back(path);
    }
    return folders;
}

TEST(WorkspaceLayoutTest, RootFromTheVariableElseTheHomeFolder) {
    // Sets the home folder the user database reports, which is used when HOME is empty.
    auto withDatabase = [](MapEnvironment environment, std::string home) {
        environment.setUserDatabaseHome(std::move(home));
        return environment;
    };
    struct Case {
        const char* name;
        MapEnvironment environment;
        std::string root;
    };
    // A non-empty variable wins and is kept exactly as written. Otherwise "Corvane" is appended to
    // HOME, or to the database home when HOME is empty, and a trailing slash on HOME is absorbed.
    // Relative values are joined onto the current folder passed in, and "~" is an ordinary
    // character.
    const Case cases[] = {
        {"the variable names the root", MapEnvironment{{"CORVANE_WORKSPACE", "/tmp/w"}, {"HOME", "/home/u"}}, "/tmp/w"},
        {"taken as written", MapEnvironment{{"CORVANE_WORKSPACE", "/tmp/w/../v/"}}, "/tmp/w/../v/"},
        {"empty counts as unset", MapEnvironment{{"CORVANE_WORKSPACE", ""}, {"HOME", "/home/u"}}, "/home/u/Corvane"},
        {"unset", MapEnvironment{{"HOME", "/home/u"}}, "/home/u/Corvane"},
        {"home with a trailing slash", MapEnvironment{{"HOME", "/home/u/"}}, "/home/u/Corvane"},
        {"home from the user database", withDatabase(MapEnvironment{{"HOME", ""}}, "/var/u"), "/var/u/Corvane"},
        {"a relative root counts from the current folder", MapEnvironment{{"CORVANE_WORKSPACE", "w"}}, "/cwd/w"},
        {"a tilde is not expanded", MapEnvironment{{"CORVANE_WORKSPACE", "~/w"}, {"HOME", "/home/u"}}, "/cwd/~/w"},
        {"a relative home counts from the current folder", MapEnvironment{{"HOME", "h"}}, "/cwd/h/Corvane"},
        {"the variable needs no home folder", MapEnvironment{{"CORVANE_WORKSPACE", "/w"}}, "/w"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The current folder is an argument, so these cases need no real working directory.
        EXPECT_EQ(WorkspaceLayout::resolve(c.environment, "/cwd"), WorkspaceLayout{c.root});
    }
}

TEST(WorkspaceLayoutTest, WorkspaceAndTrayLieInTheRoot) {
    const auto layout = WorkspaceLayout::resolve(MapEnvironment{{"CORVANE_WORKSPACE", "/tmp/w"}}, "/cwd");
    EXPECT_EQ(layout.workspace(), "/tmp/w/workspace");
    EXPECT_EQ(layout.tray(), "/tmp/w/tray");
    // A trailing slash on the root is not doubled in the tray path.
    EXPECT_EQ(WorkspaceLayout{"/tmp/w/"}.tray(), "/tmp/w/tray");
    EXPECT_EQ(WorkspaceLayout::environmentOverride, "CORVANE_WORKSPACE");
}

TEST(WorkspaceLayoutTest, NoHomeFolderAndNoVariableIsAnError) {
    // In each of these three environments there is neither a usable variable nor a home folder.
    // Each must throw noHomeFolder with a message that names the variable.
    for (const MapEnvironment& environment :
         {MapEnvironment{}, MapEnvironment{{"HOME", ""}}, MapEnvironment{{"HOME", ""}, {"CORVANE_WORKSPACE", ""}}}) {
        try {
            WorkspaceLayout::resolve(environment, "/cwd");
            ADD_FAILURE() << "no WorkspaceError was thrown";
        } catch (const WorkspaceError& error) {
            EXPECT_EQ(error.kind, WorkspaceError::Kind::noHomeFolder);
            EXPECT_STREQ(error.what(),
                         "There is no home folder to keep the workspace in. Set CORVANE_WORKSPACE to a folder.");
        }
    }
}

TEST(WorkspaceLayoutTest, CreatesBothFoldersPrivately) {
    // Under every umask, including none and 077, all the created folders must end up at exactly
    // 0700. That includes the "home" parent made along the way.
    for (mode_t mask : {mode_t{0}, mode_t{022}, mode_t{077}}) {
        SCOPED_TRACE(testing::Message() << "umask " << std::oct << mask);
        UmaskScope scope(mask);
        TemporaryFolder folder;
        const WorkspaceLayout layout{folder.file("home/Corvane")};
        layout.ensureExists();
        for (const std::string& path : {folder.file("home"), layout.root, layout.workspace(), layout.tray()}) {
            SCOPED_TRACE(path);
            EXPECT_TRUE(FileSystem::isDirectory(path));
            EXPECT_EQ(FileSystem::fileMode(path), mode_t{0700});
        }
        // Folders that are there already are success, and are left as they are.
        FileSystem::setFileMode(layout.tray(), 0750);
        layout.ensureExists();
        EXPECT_EQ(FileSystem::fileMode(layout.tray()), mode_t{0750});
    }
}

TEST(WorkspaceLayoutTest, MakesTheWorkspaceFolderThenTheTrayPrivately) {
    MemoryFileInterface files;
    // This overload takes a file interface, so the test sees exactly which folders were made.
    WorkspaceLayout{"/w"}.ensureExists(files);
    EXPECT_EQ(foldersIn(files), (std::vector<std::string>{"/w", "/w/tray", "/w/workspace"}));
}

TEST(WorkspaceLayoutTest, TheFirstFailureIsThrownAndNothingAfterItIsTried) {
    struct Case {
        std::string failing;
        std::vector<std::string> made;
    };
    // A failure at the workspace leaves only the root made. A failure at the tray leaves the root
    // and the workspace. The SystemError carries the errno and the failing path.
    const Case cases[] = {
        {"/w/workspace", {"/w"}},
        {"/w/tray", {"/w", "/w/workspace"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.failing);
        MemoryFileInterface files;
        files.failAt(Operation::createFolder, c.failing, EACCES);
        try {
            WorkspaceLayout{"/w"}.ensureExists(files);
            ADD_FAILURE() << "no SystemError was thrown";
        } catch (const SystemError& error) {
            EXPECT_EQ(error.code, EACCES);
            EXPECT_EQ(error.path, c.failing);
        }
        EXPECT_EQ(foldersIn(files), c.made);
    }
}

TEST(WorkspaceLayoutTest, RealFailuresAreThrownUnchanged) {
    TemporaryFolder folder;
    // The root runs through a regular file.
    folder.write("file", "x");
    try {
        // Creating below a regular file fails with the system's own ENOTDIR.
        WorkspaceLayout{folder.file("file/Corvane")}.ensureExists();
        ADD_FAILURE() << "no SystemError was thrown";
    } catch (const SystemError& error) {
        EXPECT_EQ(error.code, ENOTDIR);
    }
    // A file where the workspace folder goes: the tray folder is not tried.
    folder.write("root/workspace", "x");
    try {
        WorkspaceLayout{folder.file("root")}.ensureExists();
        ADD_FAILURE() << "no SystemError was thrown";
    } catch (const SystemError& error) {
        EXPECT_EQ(error.code, ENOTDIR);
        EXPECT_EQ(error.path, folder.file("root/workspace"));
    }
    // The tray folder is not made after the workspace step fails.
    EXPECT_FALSE(folder.exists("root/tray"));
}

TEST(WorkspaceLayoutTest, UniqueNames) {
    struct Case {
        std::string name;
        std::set<std::string> existing;
        std::string unique;
    };
    // A number " N" goes before the last dot, starting at 2 and taking the lowest free number, so
    // with "a 3.txt" taken the result is "a 2.txt". Only the last extension counts, as in
    // "archive.tar 2.gz". A name with no dot, only a leading dot, a trailing dot, or nothing but
    // dots gets the number at the end. Matching is case-sensitive, and an empty name becomes " 2".
    const Case cases[] = {
        {"a.txt", {}, "a.txt"},
        {"a.txt", {"b.txt"}, "a.txt"},
        {"a.txt", {"a.txt"}, "a 2.txt"},
        {"a.txt", {"a.txt", "a 2.txt"}, "a 3.txt"},
        {"a.txt", {"a.txt", "a 3.txt"}, "a 2.txt"},
        {"archive.tar.gz", {"archive.tar.gz"}, "archive.tar 2.gz"},
        {"README", {"README"}, "README 2"},
        {"A.txt", {"a.txt"}, "A.txt"},
        {".bashrc", {".bashrc"}, ".bashrc 2"},
        {"file.", {"file."}, "file. 2"},
        {"...", {"..."}, "... 2"},
        {".config.json", {".config.json"}, ".config 2.json"},
        {"\xff.bin", {"\xff.bin"}, "\xff 2.bin"},
        {"", {""}, " 2"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("name \"" + c.name + "\"");
        EXPECT_EQ(WorkspaceLayout::uniqueName(c.name, c.existing), c.unique);
    }
}

TEST(WorkspaceLayoutTest, NamesClaimedTogetherAreThoseGivenOneAtATime) {
    // Each name must be what uniqueName gives against the folder and every name claimed before
    // it, also where one name's numbered forms meet another dropped name.
    const std::set<std::string> existing = {"a.txt", "a 3.txt", "b", "c 2.tar.gz"};
    const std::vector<std::string> dropped = {"a.txt", "a 4.txt",  "a.txt",      "a.txt", "a 2.txt", "b", "b 2",
                                              "b",     "c.tar.gz", "c 2.tar.gz", "a.txt", "A.txt",   "",  ""};
    // UniqueNames starts from the folder's existing names, and each claim is compared with
    // uniqueName over the existing names plus all earlier claims.
    WorkspaceLayout::UniqueNames names(existing);
    std::set<std::string> taken = existing;
    std::vector<std::string> claimed;
    for (const std::string& name : dropped) {
        const std::string expected = WorkspaceLayout::uniqueName(name, taken);
        taken.insert(expected);
        claimed.push_back(names.claim(name));
        EXPECT_EQ(claimed.back(), expected) << "dropping \"" << name << "\"";
    }
    // The third claim, "a.txt" again, gets "a 5.txt" because 2, 3 and 4 are taken, "a 4.txt"
    // having been claimed by its own name. Dropping "a 2.txt" once it is taken gives "a 2 2.txt".
    // The first empty name is free; the second becomes " 2".
    EXPECT_EQ(claimed,
              (std::vector<std::string>{"a 2.txt", "a 4.txt", "a 5.txt", "a 6.txt", "a 2 2.txt", "b 2", "b 2 2", "b 3",
                                        "c.tar.gz", "c 2.tar 2.gz", "a 7.txt", "A.txt", "", " 2"}));
}

TEST(WorkspaceLayoutTest, ManyFilesOfOneNameFormEachNumberedNameOnce) {
    // A drop of thousands of files of one name: every numbered name is formed and looked up once,
    // not once per file after it. Each file's own name is looked up as well.
    const std::set<std::string> existing = {"a.txt", "a 5.txt"};
    std::size_t lookups = 0;
    // This constructor takes a lookup function instead of a set, so the test can count the checks.
    WorkspaceLayout::UniqueNames names([&](const std::string& name) {
        ++lookups;
        return existing.contains(name);
    });
    constexpr std::size_t kFiles = 3'000;
    for (std::size_t i = 0; i < kFiles; ++i) {
        // Numbers run 2, 3, 4 and then skip the existing 5, so file i from 3 on gets i + 3.
        const std::size_t number = i < 3 ? i + 2 : i + 3;  // "a 5.txt" is skipped
        ASSERT_EQ(names.claim("a.txt"), "a " + std::to_string(number) + ".txt");
    }
    // The plain name is looked up once per claim, which gives kFiles. Numbers 2 through 3002 are
    // each looked up once across all claims, which gives kFiles + 1 including the taken 5. A new
    // name then costs one lookup.
    EXPECT_EQ(lookups, kFiles + (kFiles + 1));
    EXPECT_EQ(names.claim("b.txt"), "b.txt");
    EXPECT_EQ(lookups, kFiles + (kFiles + 1) + 1);
}

TEST(WorkspaceLayoutTest, DroppedImageNames) {
    struct Case {
        std::optional<std::string> hint;
        std::string extension;
        std::string name;
    };
    // The hint's last path component is kept and its extension replaced with the given one. The
    // name falls back to "Dropped image" when the hint is missing, empty, only dots or slashes,
    // ends in "..", or contains a NUL. A leading dot is not an extension, so ".png" becomes
    // ".png.png".
    const Case cases[] = {
        {"Screenshot.png", "jpeg", "Screenshot.jpeg"},
        {"Screenshot", "png", "Screenshot.png"},
        {"photo.2024.heic", "png", "photo.2024.png"},
        {std::nullopt, "png", "Dropped image.png"},
        {"", "png", "Dropped image.png"},
        {".", "png", "Dropped image.png"},
        {"..", "png", "Dropped image.png"},
        {"/", "png", "Dropped image.png"},
        {"//", "png", "Dropped image.png"},
        // A hint from another application never names a place outside the folder.
        {"../../x.png", "png", "x.png"},
        {"a/b.png", "png", "b.png"},
        {"/etc/passwd", "png", "passwd.png"},
        {"a/..", "png", "Dropped image.png"},
        {"shot/", "png", "shot.png"},
        {std::string("x\0/../y.png", 11), "png", "Dropped image.png"},
        {".png", "png", ".png.png"},
        // The extension is appended as it is, unless it would name another place.
        {"shot.png", "", "shot."},
        {"shot.png", "tar.gz", "shot.tar.gz"},
        {"shot.png", "../../x", "shot"},
        {std::nullopt, "a/b", "Dropped image"},
        {std::nullopt, std::string("p\0ng", 4), "Dropped image"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("hint \"" + c.hint.value_or("(none)") + "\" extension \"" + c.extension + "\"");
        const std::string name = WorkspaceLayout::droppedImageName(c.hint, c.extension);
        EXPECT_EQ(name, c.name);
        // Whatever the inputs, the result has no slash and is never "..".
        EXPECT_EQ(name.find('/'), std::string::npos);
        EXPECT_NE(name, "..");
    }
}

}  // namespace
}  // namespace corvane
