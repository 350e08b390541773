/*
 * Tests the lexical path helpers on plain strings: splitting off the last component, extension and
 * parent, joining, standardizing, splitting into names, the absolute check and dropping an
 * extension. Most tests are tables of input and expected output, looped with SCOPED_TRACE naming
 * the input, so a failure shows which row broke. No case touches the filesystem.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "Foundation/Path.h"

namespace corvane {
namespace {

// One row of expectations for a single input; extension is an optional so "no extension" (nullopt)
// stays distinct from an empty one.
struct ComponentCase {
    std::string path;
    std::string lastComponent;
    std::optional<std::string> extension;
    std::string parent;
};

// The table fixes these rules: trailing and repeated slashes are ignored, and the root stays "/".
// A dot at the start of the last name never starts an extension (".bashrc", "..a", "..."), and
// neither does a dot at its end ("file.", "a.b."). Otherwise the extension follows the last dot,
// case kept. A bare relative name has an empty parent, not ".". For example, "/x/archive.tar.gz/"
// gives last "archive.tar.gz", extension "gz" and parent "/x".
TEST(PathTest, LastComponentExtensionAndParent) {
    const ComponentCase cases[] = {
        {"", "", std::nullopt, ""},
        {"/", "/", std::nullopt, "/"},
        {"//", "/", std::nullopt, "/"},
        {"/a", "a", std::nullopt, "/"},
        {"a", "a", std::nullopt, ""},
        {"a/", "a", std::nullopt, ""},
        {"a/b", "b", std::nullopt, "a"},
        {"/a/b/c.txt", "c.txt", "txt", "/a/b"},
        {"/a/b/", "b", std::nullopt, "/a"},
        {"/a/b//", "b", std::nullopt, "/a"},
        {"/a//b", "b", std::nullopt, "/a"},
        {"//a", "a", std::nullopt, "/"},
        {".bashrc", ".bashrc", std::nullopt, ""},
        {"/home/u/.bashrc", ".bashrc", std::nullopt, "/home/u"},
        {"/a/.b", ".b", std::nullopt, "/a"},
        {"archive.tar.gz", "archive.tar.gz", "gz", ""},
        {"file.", "file.", std::nullopt, ""},
        {"dir.d/file", "file", std::nullopt, "dir.d"},
        {"/x/dir.d/", "dir.d", "d", "/x"},
        {"/x/.config.json", ".config.json", "json", "/x"},
        {"..", "..", std::nullopt, ""},
        {"/a/..", "..", std::nullopt, "/a"},
        {"/Users/me/Projects/notch app/Main.swift", "Main.swift", "swift", "/Users/me/Projects/notch app"},
        {"a.", "a.", std::nullopt, ""},
        {"..a", "..a", std::nullopt, ""},
        {"...", "...", std::nullopt, ""},
        {"/x/..a.txt", "..a.txt", "txt", "/x"},
        {"a.b.", "a.b.", std::nullopt, ""},
        {"a..b", "a..b", "b", ""},
        {"/docs/Report.PDF", "Report.PDF", "PDF", "/docs"},
        {"/x/archive.tar.gz/", "archive.tar.gz", "gz", "/x"},
        {"/x/.bashrc/", ".bashrc", std::nullopt, "/x"},
        {"/x/a.b./", "a.b.", std::nullopt, "/x"},
    };
    // All three functions are checked on the same input, so they must agree on where the last
    // component lies.
    for (const auto& c : cases) {
        SCOPED_TRACE("path \"" + c.path + "\"");
        EXPECT_EQ(Path::lastComponent(c.path), c.lastComponent);
        EXPECT_EQ(Path::extension(c.path), c.extension);
        EXPECT_EQ(Path::parent(c.path), c.parent);
    }
}

// Slashes on both sides of the seam collapse to one ("/a//" + "/b" gives "/a/b"), and a trailing
// slash on the component is kept. An empty part leaves the other unchanged: "/a/" + "" stays
// "/a/", while "/a" + "/" gives "/a".
TEST(PathTest, JoinPutsExactlyOneSlashBetweenNonEmptyParts) {
    struct Case {
        std::string base, component, joined;
    };
    const Case cases[] = {
        {"/a", "b", "/a/b"},    {"/a/", "b", "/a/b"},
        {"/a//", "/b", "/a/b"}, {"/", "b", "/b"},
        {"//", "b", "/b"},      {"/a", "b/c.json", "/a/b/c.json"},
        {"/a", "b/", "/a/b/"},  {"", "gates.json", "gates.json"},
        {"", "/b", "/b"},       {"/a", "", "/a"},
        {"/a/", "", "/a/"},     {"/a", "/", "/a"},
        {"", "", ""},           {"rel", "x", "rel/x"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("join \"" + c.base + "\" + \"" + c.component + "\"");
        EXPECT_EQ(Path::join(c.base, c.component), c.joined);
    }
}

// Resolution is purely textual: "." and empty names drop out, and ".." removes the name before it.
// Above the root ".." is discarded ("/../a" gives "/a"), but in a relative path it is kept
// ("a/../.." gives ".."). A relative path that cancels out entirely becomes ".", and "..." is an
// ordinary name.
TEST(PathTest, StandardizedResolvesLexically) {
    struct Case {
        std::string path, standardized;
    };
    const Case cases[] = {
        {"", ""},
        {"/", "/"},
        {"//", "/"},
        {"/a/b/", "/a/b"},
        {"/a//b///c", "/a/b/c"},
        {"/a/./b/.", "/a/b"},
        {"/a/b/../c", "/a/c"},
        {"/a/b/../../..", "/"},
        {"/../a", "/a"},
        {"a/../..", ".."},
        {"../a/./b", "../a/b"},
        {"a/b/../../", "."},
        {".", "."},
        {"./", "."},
        {"a/.b/", "a/.b"},
        {"/a/...", "/a/..."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("standardized \"" + c.path + "\"");
        EXPECT_EQ(Path::standardized(c.path), c.standardized);
    }
}

// Empty names from leading, doubled or trailing slashes are skipped, but "." and ".." come back
// unresolved; a path of only slashes, or the empty path, has no names.
TEST(PathTest, ComponentsAreTheNamesBetweenSlashes) {
    using Names = std::vector<std::string_view>;
    EXPECT_EQ(Path::components("/a//b/./c/"), (Names{"a", "b", ".", "c"}));
    EXPECT_EQ(Path::components("a/../b"), (Names{"a", "..", "b"}));
    EXPECT_EQ(Path::components(".bashrc"), (Names{".bashrc"}));
    EXPECT_EQ(Path::components("/"), Names{});
    EXPECT_EQ(Path::components("//"), Names{});
    EXPECT_EQ(Path::components(""), Names{});
}

// Only a leading slash counts; "~" is not expanded.
TEST(PathTest, AbsoluteMeansLeadingSlash) {
    EXPECT_TRUE(Path::isAbsolute("/"));
    EXPECT_TRUE(Path::isAbsolute("/a/b"));
    EXPECT_FALSE(Path::isAbsolute(""));
    EXPECT_FALSE(Path::isAbsolute("a/b"));
    EXPECT_FALSE(Path::isAbsolute("./a"));
    EXPECT_FALSE(Path::isAbsolute("~/a"));
}

// Only what extension() would report is removed, and only from the last name. So "dir.d/file" is
// unchanged and ".config.json" loses only ".json".
TEST(PathTest, WithoutExtensionDropsOnlyTheLastExtension) {
    struct Case {
        std::string path, withoutExtension;
    };
    const Case cases[] = {
        {"a.txt", "a"},
        {"archive.tar.gz", "archive.tar"},
        {"/x/y/c.txt", "/x/y/c"},
        {"dir.d/file", "dir.d/file"},
        {"README", "README"},
        {".bashrc", ".bashrc"},
        {".config.json", ".config"},
        {"file.", "file."},
        {"...", "..."},
        {".", "."},
        {"..", ".."},
        {"/", "/"},
        {"", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("withoutExtension \"" + c.path + "\"");
        EXPECT_EQ(Path::withoutExtension(c.path), c.withoutExtension);
    }
}

}  // namespace
}  // namespace corvane
