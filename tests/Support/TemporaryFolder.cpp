/*
 * Makes, fills and tears down a folder under /tmp for one test. The constructor creates a uniquely
 * named folder with mkdtemp. file and resolve turn relative names into paths inside it and leave
 * absolute paths as given. write, read, link and exists act on those paths and report problems as
 * test failures rather than exceptions. The destructor first gives the owner full permissions
 * throughout the tree, so that remove_all can delete folders a test locked down.
 */
#include "Support/TemporaryFolder.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <vector>

namespace corvane {

namespace fs = std::filesystem;

namespace {

// Tests may leave folders without write or search permission; open them up so the
// whole tree can go, without ever following a link out of it.
void makeRemovable(const fs::path& folder) {
    // Errors go into the error_code instead of being thrown, so teardown never throws from here.
    std::error_code error;
    fs::permissions(folder, fs::perms::owner_all, fs::perm_options::add, error);
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        // is_directory follows links, so the is_symlink check keeps the walk from changing
        // permissions on a folder outside the tree.
        if (it->is_directory(error) && !it->is_symlink(error)) makeRemovable(it->path());
    }
}

}  // namespace

TemporaryFolder::TemporaryFolder() {
    // mkdtemp replaces the six X's in place, so afterwards the pattern holds the created folder's
    // path.
    std::string pattern = "/tmp/corvane-test-XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("cannot create a temporary folder");
    path_ = pattern;
}

TemporaryFolder::~TemporaryFolder() {
    makeRemovable(path_);
    std::error_code error;
    fs::remove_all(path_, error);
}

std::string TemporaryFolder::file(std::string_view relativePath) const {
    std::string result = path_;
    // With path_ "/tmp/corvane-test-abc123", "a/b" gives ".../abc123/a/b", "/a" gives
    // ".../abc123/a" with no doubled slash, and "" gives path_ itself.
    if (!relativePath.empty() && relativePath.front() != '/') result += '/';
    result += relativePath;
    return result;
}

std::string TemporaryFolder::resolve(std::string_view path) const {
    return !path.empty() && path.front() == '/' ? std::string(path) : file(path);
}

std::string TemporaryFolder::write(std::string_view relativePath, std::string_view contents) const {
    std::string target = resolve(relativePath);
    // What is made here is never writable by the group or others, whatever the umask: a
    // project's policy file counts only then.
    std::vector<fs::path> made;
    // Walks up from the parent to the first folder that already exists. For "x/y/f" with x
    // missing, it records x/y and then x, so only folders made here lose group and other write
    // permission.
    for (fs::path folder = fs::path(target).parent_path(); !folder.empty() && !fs::exists(folder);
         folder = folder.parent_path()) {
        made.push_back(folder);
    }
    // This is checked before writing, so a file that was already there keeps its mode and only a
    // new file is narrowed.
    const bool existed = fs::exists(target);
    fs::create_directories(fs::path(target).parent_path());
    std::ofstream out(target, std::ios::binary | std::ios::trunc);
    out.write(contents.data(), static_cast<std::streamsize>(contents.size()));
    out.close();
    // close flushes the stream, so checking the stream after close also catches a write that
    // failed on flush.
    if (!out) ADD_FAILURE() << "cannot write " << target;
    if (!existed) made.push_back(target);
    for (const fs::path& path : made) {
        std::error_code error;
        // Only the group and other write bits are removed; read and search bits left by the umask
        // stay.
        fs::permissions(path, fs::perms::group_write | fs::perms::others_write, fs::perm_options::remove, error);
    }
    return target;
}

std::string TemporaryFolder::read(std::string_view path) const {
    std::string target = resolve(path);
    std::ifstream in(target, std::ios::binary);
    if (!in) {
        ADD_FAILURE() << "cannot read " << target;
        return {};
    }
    std::ostringstream contents;
    contents << in.rdbuf();
    return contents.str();
}

void TemporaryFolder::link(std::string_view destination, std::string_view at) const {
    // The destination is passed unchanged, so a relative destination is taken from the link's own
    // folder.
    const std::string target = resolve(at);
    if (::symlink(std::string(destination).c_str(), target.c_str()) != 0)
        ADD_FAILURE() << "cannot link " << target << ": " << std::strerror(errno);
}

bool TemporaryFolder::exists(std::string_view path) const {
    struct stat status {};
    // lstat does not follow the last link, so a dangling link still counts as existing.
    return ::lstat(resolve(path).c_str(), &status) == 0;
}

}  // namespace corvane
