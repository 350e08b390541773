#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <string>
#include <vector>

#include "Tray/TrayIngestPlan.h"

namespace corvane {
namespace {

const std::string kTray = "/home/u/Corvane/tray";
constexpr auto kMove = TrayIngestDisposition::move;
constexpr auto kCopy = TrayIngestDisposition::copy;
constexpr auto kRefuse = TrayIngestDisposition::refuse;

TEST(TrayIngestPlanTest, PointerDragMovesOnlyWhenTheSourceSaysSoAndOptionIsUp) {
    struct Case {
        std::optional<bool> sourceAllowsMove;
        bool optionHeld;
        bool allowsMove;
    };
    const Case cases[] = {
        {true, false, true},  {true, true, false},          {false, false, false},
        {false, true, false}, {std::nullopt, false, false}, {std::nullopt, true, false},
    };
    for (const auto& c : cases) {
        const char* source = !c.sourceAllowsMove ? "silent" : *c.sourceAllowsMove ? "allows a move" : "forbids a move";
        SCOPED_TRACE(testing::Message() << "source " << source << ", option held " << c.optionHeld);
        EXPECT_EQ(TrayIngestGesture::fromPointerDrag(c.sourceAllowsMove, c.optionHeld),
                  TrayIngestGesture::drag(c.allowsMove));
    }
}

TEST(TrayIngestPlanTest, DispositionOfOneDroppedFile) {
    struct Case {
        std::string source;
        TrayIngestGesture gesture;
        TrayIngestDisposition disposition;
    };
    const Case cases[] = {
        {"/home/u/Desktop/a.txt", TrayIngestGesture::drag(true), kMove},
        {"/home/u/Desktop/a.txt", TrayIngestGesture::drag(false), kCopy},
        {"/home/u/Desktop/a.txt", TrayIngestGesture::handoff(), kCopy},
        {kTray + "/a.txt", TrayIngestGesture::drag(true), kRefuse},
        {kTray + "/./a.txt", TrayIngestGesture::handoff(), kRefuse},
        {kTray + "/sub/../a.txt", TrayIngestGesture::drag(false), kRefuse},
        // A file in a folder below the tray comes up onto the shelf.
        {kTray + "/sub/a.txt", TrayIngestGesture::drag(true), kMove},
        // Nothing to name, or the tray itself or a folder holding it: never brought in.
        {"", TrayIngestGesture::drag(true), kRefuse},
        {"/", TrayIngestGesture::handoff(), kRefuse},
        {".", TrayIngestGesture::handoff(), kRefuse},
        {"../..", TrayIngestGesture::handoff(), kRefuse},
        {std::string("/home/u/a\0b.txt", 15), TrayIngestGesture::handoff(), kRefuse},
        {kTray, TrayIngestGesture::drag(true), kRefuse},
        {kTray + "/", TrayIngestGesture::handoff(), kRefuse},
        {"/home/u/Corvane", TrayIngestGesture::drag(true), kRefuse},
        {"/home/u/Corvane/tray/sub/..", TrayIngestGesture::handoff(), kRefuse},
        {"/home", TrayIngestGesture::handoff(), kRefuse},
        {"/home/u/Corvane/workspace", TrayIngestGesture::drag(true), kMove},
        {"/home/u/Corvane/tray2", TrayIngestGesture::drag(true), kMove},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("source \"" + c.source + "\"");
        EXPECT_EQ(decideTrayIngestDisposition(c.source, kTray, c.gesture), c.disposition);
    }
}

TEST(TrayIngestPlanTest, NamesCollideNeitherWithTheFolderNorWithEachOther) {
    const auto plan = TrayIngestPlan::plan({"/home/u/Desktop/a.txt", "/home/u/Documents/a.txt"}, kTray, {"a.txt"},
                                           TrayIngestGesture::drag(true));
    const std::vector<TrayIngestPlan::Item> expected = {
        {"/home/u/Desktop/a.txt", kTray + "/a 2.txt", kMove},
        {"/home/u/Documents/a.txt", kTray + "/a 3.txt", kMove},
    };
    EXPECT_EQ(plan.items, expected);
    EXPECT_EQ(plan.names(), (std::vector<std::string>{"a 2.txt", "a 3.txt"}));
    EXPECT_EQ(plan.items[0].name(), "a 2.txt");
    EXPECT_FALSE(plan.isEmpty());
}

TEST(TrayIngestPlanTest, PlansEveryKindOfName) {
    const std::set<std::string> existing = {"README", "archive.tar.gz", "...", "notes 2.txt", "x.png"};
    const std::vector<std::string> sources = {
        "/d/README",          // no extension
        "/d/archive.tar.gz",  // only the last extension moves aside
        "/e/...",             // only dots
        "/d/notes.txt",       // free
        "/e/notes.txt",       // "notes 2.txt" is taken already
        "/d/folder/",         // a folder, written with a trailing slash
        "/d/sub/..",          // the folder "/d", named by its own name
        "/d/.bashrc",
        "/d/\xff\xfe.bin",  // bytes that are no UTF-8 stay as they are
        "/e/X.png",         // case is not folded
    };
    const auto plan = TrayIngestPlan::plan(sources, kTray, existing, TrayIngestGesture::handoff());
    EXPECT_EQ(plan.names(),
              (std::vector<std::string>{"README 2", "archive.tar 2.gz", "... 2", "notes.txt", "notes 3.txt", "folder",
                                        "d", ".bashrc", "\xff\xfe.bin", "X.png"}));
    for (std::size_t i = 0; i < plan.items.size(); ++i) {
        SCOPED_TRACE(sources[i]);
        EXPECT_EQ(plan.items[i].source, sources[i]);
        EXPECT_EQ(plan.items[i].destination, kTray + "/" + plan.names()[i]);
        EXPECT_EQ(plan.items[i].disposition, kCopy);
    }
}

TEST(TrayIngestPlanTest, LeavesOutShelfFilesRefusedPathsAndRepeatedDrops) {
    const std::vector<std::string> sources = {
        kTray + "/a.txt",    // on the shelf already
        "/d/a.txt",          // a.txt is taken
        kTray + "/./b.txt",  // on the shelf, spelled another way
        "/d/a.txt",          // the same file again
        "/d/./a.txt",        // and again, spelled another way
        "/d/../d/a.txt",     // and again
        "/home/u/Corvane",   // holds the tray
        "..",                // names nothing
        "/",                 // names nothing either
        "/d/b.txt",          // b.txt is taken
    };
    const auto plan = TrayIngestPlan::plan(sources, kTray, {"a.txt", "b.txt"}, TrayIngestGesture::drag(false));
    const std::vector<TrayIngestPlan::Item> expected = {
        {"/d/a.txt", kTray + "/a 2.txt", kCopy},
        {"/d/b.txt", kTray + "/b 2.txt", kCopy},
    };
    EXPECT_EQ(plan.items, expected);
}

TEST(TrayIngestPlanTest, NothingToDoIsAnEmptyPlan) {
    EXPECT_TRUE(TrayIngestPlan::plan({}, kTray, {}, TrayIngestGesture::drag(true)).isEmpty());
    const auto onShelf = TrayIngestPlan::plan({kTray + "/a.txt", kTray + "/b.txt/"}, kTray, {"a.txt", "b.txt"},
                                              TrayIngestGesture::drag(true));
    EXPECT_TRUE(onShelf.isEmpty());
    EXPECT_TRUE(onShelf.names().empty());
}

TEST(TrayIngestPlanTest, DestinationsStayDirectlyInTheTray) {
    // Whatever the dropped paths look like, every destination lies directly in the tray under a
    // name no other item and no file there has.
    const std::vector<std::string> sources = {"/a/b/..",  "/a/./c/", "rel/x.txt", "/x.txt",
                                              "/y/x.txt", "x.txt",   "/a/..",     "/p/q/../../r"};
    const std::set<std::string> existing = {"x.txt", "x 2.txt", "a"};
    const auto plan = TrayIngestPlan::plan(sources, kTray + "/", existing, TrayIngestGesture::drag(true));
    std::set<std::string> names(existing);
    for (const auto& item : plan.items) {
        SCOPED_TRACE(item.source);
        EXPECT_EQ(item.destination.substr(0, kTray.size() + 1), kTray + "/");
        EXPECT_EQ(item.destination.find('/', kTray.size() + 1), std::string::npos);
        EXPECT_TRUE(names.insert(item.name()).second);
    }
    EXPECT_EQ(plan.names(), (std::vector<std::string>{"a 2", "c", "x 3.txt", "x 4.txt", "x 5.txt", "x 6.txt", "r"}));
}

}  // namespace
}  // namespace corvane
