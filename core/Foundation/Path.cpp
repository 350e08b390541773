/*
 * Lexical path operations that never touch the file system. lastComponent, extension, parent and
 * withoutExtension all trim the trailing "/" run first through withoutTrailingSlashes, so "a/b/"
 * and "a/b" give the same answers. extension builds on lastComponent, and withoutExtension builds
 * on extension. standardized and components both split at each "/" and drop empty names.
 */
#include "Foundation/Path.h"

#include <vector>

namespace corvane::Path {

namespace {

constexpr auto npos = std::string_view::npos;

// The path without its trailing "/" run; "/" for a path made only of "/"; "" stays "".
std::string_view withoutTrailingSlashes(std::string_view path) {
    if (path.empty()) return path;
    auto end = path.find_last_not_of('/');
    // Only slashes remain here, so the first one is kept: "///" becomes "/".
    if (end == npos) return path.substr(0, 1);
    return path.substr(0, end + 1);
}

}  // namespace

std::string lastComponent(std::string_view path) {
    auto trimmed = withoutTrailingSlashes(path);
    if (trimmed == "/") return "/";
    auto slash = trimmed.rfind('/');
    return std::string(slash == npos ? trimmed : trimmed.substr(slash + 1));
}

std::optional<std::string> extension(std::string_view path) {
    std::string component = lastComponent(path);
    auto dot = component.rfind('.');
    // Leading dots name a hidden file, not an extension; a final dot introduces nothing.
    if (dot == std::string::npos || component.find_first_not_of('.') >= dot || dot + 1 == component.size())
        return std::nullopt;
    return component.substr(dot + 1);
}

std::string parent(std::string_view path) {
    auto trimmed = withoutTrailingSlashes(path);
    if (trimmed.empty() || trimmed == "/") return std::string(trimmed);
    auto slash = trimmed.rfind('/');
    if (slash == npos) return "";
    // head can end in its own "/" run: "/a//b" gives head "/a/", trimmed to "/a"; "//a" gives head
    // "/", which has no non-slash, so the result is "/".
    auto head = trimmed.substr(0, slash);
    auto end = head.find_last_not_of('/');
    if (end == npos) return "/";
    return std::string(head.substr(0, end + 1));
}

std::string join(std::string_view base, std::string_view component) {
    if (component.empty()) return std::string(base);
    if (base.empty()) return std::string(component);
    auto start = component.find_first_not_of('/');
    if (start == npos) return std::string(base);
    auto end = base.find_last_not_of('/');
    // A base made only of slashes contributes nothing before the single "/" added next, so
    // join("//", "x") gives "/x".
    std::string joined(end == npos ? std::string_view() : base.substr(0, end + 1));
    joined += '/';
    joined += component.substr(start);
    return joined;
}

std::string standardized(std::string_view path) {
    if (path.empty()) return "";
    const bool absolute = isAbsolute(path);
    std::vector<std::string_view> parts;
    std::size_t position = 0;
    // Using "<=" lets the last segment after the final "/" be read; setting position past the end
    // stops the loop.
    while (position <= path.size()) {
        auto slash = path.find('/', position);
        auto part = path.substr(position, slash == npos ? npos : slash - position);
        position = slash == npos ? path.size() + 1 : slash + 1;
        if (part.empty() || part == ".") continue;
        if (part == "..") {
            // A kept ".." is never cancelled, so the relative "../.." stays "../..".
            if (!parts.empty() && parts.back() != "..") {
                parts.pop_back();
            } else if (!absolute) {
                parts.push_back(part);
            }
            // Above the root there is only the root.
            continue;
        }
        parts.push_back(part);
    }
    std::string result = absolute ? "/" : "";
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i > 0) result += '/';
        result += parts[i];
    }
    // A relative path that resolves to nothing is the current folder, never the empty path.
    if (result.empty()) return ".";
    return result;
}

bool isAbsolute(std::string_view path) { return !path.empty() && path.front() == '/'; }

std::string withoutExtension(std::string_view path) {
    auto suffix = extension(path);
    if (!suffix) return std::string(path);
    auto trimmed = withoutTrailingSlashes(path);
    // The extra 1 removes the "." as well: "dir.d/" trims to "dir.d", and dropping 1 + 1
    // characters leaves "dir".
    return std::string(trimmed.substr(0, trimmed.size() - suffix->size() - 1));
}

std::vector<std::string_view> components(std::string_view path) {
    std::vector<std::string_view> names;
    std::size_t start = 0;
    while (start < path.size()) {
        std::size_t end = path.find('/', start);
        if (end == std::string_view::npos) end = path.size();
        // Equal bounds come from a doubled or leading "/" and give no name.
        if (end > start) names.push_back(path.substr(start, end - start));
        start = end + 1;
    }
    return names;
}

}  // namespace corvane::Path
