// Helpers for tests of the agent configuration writers: fixtures, file modes and times, a
// temporary home folder, and the TOML check by a real parser.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Foundation/Environment.h"
#include "Foundation/FileSystem.h"
#include "Foundation/Path.h"
#include "Foundation/ProcessRunner.h"
#include "Foundation/TemporaryFile.h"
#include "Support/TemporaryFolder.h"

namespace corvane::testsupport {

inline std::string setupFixture(const std::string& name) {
    auto contents = FileSystem::readFile(std::string(CORVANE_FIXTURES_DIR) + "/Setup/" + name);
    if (!contents) ADD_FAILURE() << "missing fixture " << name;
    return contents.value_or("");
}

// Codex 0.172.0's configuration files, captured at each step of installing, trusting in its
// hooks review and removing the managed hooks (for a home folder "/home/dev").
inline constexpr const char* kCapturedCodexConfig = "/home/dev/.codex/config.toml";
inline constexpr const char* kCapturedHookTool = "/home/dev/.corvane/bin/corvane-hook";

inline std::string codexCapture(const std::string& name) {
    auto contents =
        FileSystem::readFile(std::string(CORVANE_FIXTURES_DIR) + "/Integrations/codex-0.172.0-trust/" + name);
    if (!contents) ADD_FAILURE() << "missing fixture " << name;
    return contents.value_or("");
}

// The text with every occurrence of `from` replaced by `to`.
inline std::string replacingAll(std::string text, const std::string& from, const std::string& to) {
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

inline mode_t modeOf(const std::string& path) {
    struct stat status {};
    if (::lstat(path.c_str(), &status) != 0) ADD_FAILURE() << "cannot examine " << path;
    return status.st_mode & 07777;
}

// The modification time and inode, so a test can tell that a file was not rewritten.
struct FileStamp {
    long long seconds = 0;
    long long nanoseconds = 0;
    unsigned long long inode = 0;
    bool operator==(const FileStamp&) const = default;
};

inline FileStamp stampOf(const std::string& path) {
    struct stat status {};
    if (::lstat(path.c_str(), &status) != 0) ADD_FAILURE() << "cannot examine " << path;
    return {static_cast<long long>(status.st_mtim.tv_sec), static_cast<long long>(status.st_mtim.tv_nsec),
            static_cast<unsigned long long>(status.st_ino)};
}

// The names among a folder's that are temporary files made beside a file there (".NAME.<16
// hexadecimal digits>.tmp"): what a writer leaves behind when it fails to clean up.
inline std::vector<std::string> temporaryNamesAmong(const std::vector<std::string>& names, const std::string& folder) {
    constexpr std::size_t kDrawn = std::string_view(".0123456789abcdef.tmp").size();
    std::vector<std::string> found;
    for (const auto& name : names) {
        if (name.size() <= 1 + kDrawn || !name.starts_with('.')) continue;
        const std::string target = name.substr(1, name.size() - 1 - kDrawn);
        if (TemporaryFile::isPathFor(Path::join(folder, name), Path::join(folder, target))) found.push_back(name);
    }
    return found;
}

// The temporary files in a folder (see temporaryNamesAmong).
inline std::vector<std::string> temporaryFilesIn(const std::string& folder) {
    return temporaryNamesAmong(FileSystem::listFolder(folder), folder);
}

// Runs Python's TOML parser on the file; the parser's verdict, "" when it parsed.
inline std::string tomlProblem(const std::string& path) {
    ProcessRequest request;
    request.executable = "/usr/bin/python3";
    request.arguments = {"-c",
                         "import tomllib,sys\n"
                         "try:\n"
                         "    tomllib.load(open(sys.argv[1],'rb'))\n"
                         "except Exception as e:\n"
                         "    print(e)\n",
                         path};
    request.timeoutSeconds = 60;
    const ProcessResult result = ProcessRunner::system().run(request);
    if (!result.started || result.exitStatus != 0) return "python3 did not run";
    return std::string(result.standardOutput.begin(), result.standardOutput.end());
}

// One TOML value of the file, printed by Python (e.g. the expression `d["hooks"]["Stop"][0]`).
inline std::string tomlValue(const std::string& path, const std::string& expression) {
    ProcessRequest request;
    request.executable = "/usr/bin/python3";
    request.arguments = {
        "-c", "import tomllib,sys\nd=tomllib.load(open(sys.argv[1],'rb'))\nsys.stdout.write(str(" + expression + "))",
        path};
    request.timeoutSeconds = 60;
    const ProcessResult result = ProcessRunner::system().run(request);
    return std::string(result.standardOutput.begin(), result.standardOutput.end());
}

// A temporary folder standing for the user's home folder.
class TemporaryHome {
public:
    TemporaryHome() { environment.set("HOME", folder.path()); }

    std::string path(std::string_view relative) const { return folder.file(relative); }
    std::string settingsPath() const { return folder.file(".claude/settings.json"); }
    std::string codexPath() const { return folder.file(".codex/config.toml"); }
    std::string stagedPath() const { return folder.file(".corvane/bin/corvane-hook"); }

    TemporaryFolder folder;
    MapEnvironment environment;
};

}  // namespace corvane::testsupport
