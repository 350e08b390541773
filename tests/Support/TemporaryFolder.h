// A fresh folder under /tmp for one test, removed with everything in it when the test ends.
#pragma once

#include <string>
#include <string_view>

namespace corvane {

class TemporaryFolder {
public:
    TemporaryFolder();
    ~TemporaryFolder();
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;

    // The folder's absolute path, without a trailing "/".
    const std::string& path() const { return path_; }
    // The absolute path of a name (or relative path) inside the folder.
    std::string file(std::string_view relativePath) const;
    // Writes a file inside the folder (creating the folders above it) and gives its path. What
    // it makes is never writable by the group or others, whatever the umask.
    std::string write(std::string_view relativePath, std::string_view contents) const;
    // Reads back a file inside the folder (or an absolute path); a missing file fails the test.
    std::string read(std::string_view path) const;
    // Makes a symbolic link at the path inside the folder (or an absolute path) to `destination`
    // as given; the folder above must exist. A failure fails the test.
    void link(std::string_view destination, std::string_view at) const;
    // Whether anything is at the path inside the folder (or at an absolute path); links not followed.
    bool exists(std::string_view path) const;

private:
    std::string resolve(std::string_view path) const;
    std::string path_;
};

}  // namespace corvane
