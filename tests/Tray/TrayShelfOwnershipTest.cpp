/*
 * Checks TrayShelfOwnership, which decides whether a path lies directly in the tray folder.
 * standardizedFolder collapses ".", ".." and doubled slashes before taking the parent. owns
 * compares that parent with the standardized tray path. filter keeps the owned paths in their
 * input order.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "Tray/TrayShelfOwnership.h"

namespace corvane {
namespace {

TEST(TrayShelfOwnershipTest, StandardizedFolderResolvesDotsBeforeTakingTheFolder) {
    struct Case {
        std::string path;
        std::optional<std::string> folder;
    };
    // A trailing "." or ".." is resolved first, so "/w/tray/." gives "/w", not "/w/tray". Root,
    // "/.." and the empty string have no folder. Relative paths stay relative, so "." gives "..".
    const Case cases[] = {
        {"/w/tray/a.txt", "/w/tray"},
        {"/w/tray/./a.txt", "/w/tray"},
        {"/w/tray/sub/../a.txt", "/w/tray"},
        {"/w/tray//a.txt", "/w/tray"},
        {"/w/tray/a.txt/", "/w/tray"},
        {"/w/tray/sub/x/..", "/w/tray"},
        {"/w/tray/sub/.", "/w/tray"},
        {"/w/tray/.", "/w"},
        {"/w/tray/", "/w"},
        {"/a", "/"},
        {"/..", std::nullopt},
        {"/", std::nullopt},
        {"", std::nullopt},
        {"a", "."},
        {"./a", "."},
        {"w/tray/a", "w/tray"},
        {".", ".."},
        {"..", "../.."},
        {"../a", ".."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("path \"" + c.path + "\"");
        EXPECT_EQ(TrayShelfOwnership::standardizedFolder(c.path), c.folder);
    }
}

TEST(TrayShelfOwnershipTest, OwnsWhatLiesDirectlyInTheTrayHoweverItIsSpelled) {
    struct Case {
        std::string file;
        std::string tray;
        bool owned;
    };
    // Only direct children count as owned. The tray itself, a file in a subfolder, and a folder
    // whose name merely starts with "tray" are not owned. The comparison is case-sensitive, and an
    // empty file or tray path owns nothing.
    const Case cases[] = {
        {"/w/tray/a.txt", "/w/tray", true},
        {"/w/tray/a.txt", "/w/tray/", true},
        {"/w/tray/a.txt", "/w/tray/.", true},
        {"/w/tray/a.txt", "/w/tray/sub/..", true},
        {"/w/tray/./a.txt", "/w/tray", true},
        {"/w/tray/sub/../a.txt", "/w/tray", true},
        {"/w//tray/a.txt", "/w/tray", true},
        {"/w/tray/sub/x/..", "/w/tray", true},
        {"/w/tray/sub/a.txt", "/w/tray", false},
        {"/w/tray", "/w/tray", false},
        {"/w/tray/.", "/w/tray", false},
        {"/w/other/a.txt", "/w/tray", false},
        {"/w/tray2/a.txt", "/w/tray", false},
        {"/w/Tray/a.txt", "/w/tray", false},
        {"/w/tray/../tray/a.txt", "/w/tray", true},
        {"/w/tray/a.txt", "", false},
        {"", "/w/tray", false},
        {"/", "/", false},
        {"/a.txt", "/", true},
        {"w/tray/a.txt", "w/tray", true},
        {"/w/tray/\xff.txt", "/w/tray", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("file \"" + c.file + "\" tray \"" + c.tray + "\"");
        EXPECT_EQ(TrayShelfOwnership::owns(c.file, c.tray), c.owned);
    }
}

TEST(TrayShelfOwnershipTest, FilterKeepsTheShelfFilesInTheirOrder) {
    // Duplicates and odd spellings pass through filtering unchanged. Only the file elsewhere and
    // the subfolder file are dropped.
    const std::vector<std::string> files = {"/w/tray/b.txt", "/elsewhere/a.txt", "/w/tray/./a.txt", "/w/tray/sub/c.txt",
                                            "/w/tray/b.txt"};
    EXPECT_EQ(TrayShelfOwnership::filter(files, "/w/tray"),
              (std::vector<std::string>{"/w/tray/b.txt", "/w/tray/./a.txt", "/w/tray/b.txt"}));
    EXPECT_TRUE(TrayShelfOwnership::filter({}, "/w/tray").empty());
}

}  // namespace
}  // namespace corvane
