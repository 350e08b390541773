// Lexical path handling: no file system access. Rules for "", "/", a trailing "/" and
// dot-files are pinned down by the tests.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace corvane::Path {

// "/a/b/c.txt" -> "c.txt"; "/a/b/" -> "b"; "/" -> "/"; "" -> "".
std::string lastComponent(std::string_view path);
// The text after the last "." of the last component (a trailing "/" ignored): "c.txt" -> "txt",
// "archive.tar.gz" -> "gz", "dir.d/" -> "d". None when nothing follows that "." ("file.",
// "a.b.") or only dots precede it, since leading dots name a hidden file (".bashrc", "..a").
std::optional<std::string> extension(std::string_view path);
// "/a/b/c" -> "/a/b"; "/a" -> "/"; "/" -> "/"; "a" -> ""; "" -> "".
std::string parent(std::string_view path);
// Joins with exactly one "/" between the parts; an empty part adds nothing.
std::string join(std::string_view base, std::string_view component);
// Repeated "/" collapsed, "." components removed, ".." resolved lexically, trailing "/" dropped
// (except for "/" itself).
std::string standardized(std::string_view path);
bool isAbsolute(std::string_view path);
// The names between the "/"s, in order, empty ones left out: "/a//b/./c/" -> "a", "b", ".", "c";
// "/" and "" -> none. Views into `path`.
std::vector<std::string_view> components(std::string_view path);
// The path without the extension `extension` finds and the "." before it (a trailing "/" goes
// with them): "archive.tar.gz" -> "archive.tar"; the path unchanged when `extension` finds
// none (".bashrc", "file.", "README").
std::string withoutExtension(std::string_view path);

}  // namespace corvane::Path
