// Codex's config.toml, as any bytes, through the hook installer on a real file. Reading its status
// and trust never fails. Install either refuses and leaves the file as it was, or leaves a file
// that runs exactly one group of ours per event, which a second install leaves byte for byte as
// it is and an install from another place (and back) rewrites to run the tool there. Uninstall
// then leaves a file with no hook running the tool, and uninstalling again writes nothing.
//
// What is written is read by another TOML reader than the installer's own (toml++): Python's
// tomllib, in fuzz/CodexConfigCheck.py, run once as a child process. It checks that each file
// written is TOML, runs the tool exactly as it must, and keeps every value outside the managed
// events' hooks and Codex's records as the file had it, and Codex's records of other files.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "Foundation/Environment.h"
#include "Foundation/FileInterface.h"
#include "Foundation/FileSystem.h"
#include "Foundation/Text.h"
#include "FuzzTarget.h"
#include "Installers/CodexHookInstaller.h"
#include "Installers/CodexHooksFile.h"
#include "Installers/ConfigFileWriter.h"

extern char** environ;

namespace corvane::fuzz {
namespace {

constexpr std::string_view kHookPath = "/home/dev/.corvane/bin/corvane-hook";
// The tool staged again in another home folder, whose path needs quoting.
constexpr std::string_view kMovedHookPath = "/home/Jo O'Neil/.corvane/bin/corvane-hook";

std::string contentsOf(const std::string& path) { return FileSystem::readFile(path).value_or(""); }

// fuzz/CodexConfigCheck.py, started once and kept for every input: one check a line of JSON to
// its standard input, one verdict a line back.
class IndependentReader {
public:
    static IndependentReader& shared() {
        static IndependentReader reader;
        return reader;
    }

    // Breaks the property the reader names, if any.
    void check(const nlohmann::json& request) {
        const std::string line = request.dump() + "\n";
        for (std::size_t written = 0; written < line.size();) {
            const ssize_t count = ::write(toReader_, line.data() + written, line.size() - written);
            if (count <= 0) broken("the independent TOML reader takes the check");
            written += static_cast<std::size_t>(count);
        }
        std::string verdict;
        for (int c = std::fgetc(fromReader_); c != '\n'; c = std::fgetc(fromReader_)) {
            if (c == EOF) broken("the independent TOML reader gives its verdict");
            verdict += static_cast<char>(c);
        }
        if (verdict != "ok") broken(verdict);
    }

private:
    IndependentReader() {
        // A reader that is gone is named, rather than ending the process with SIGPIPE.
        ::signal(SIGPIPE, SIG_IGN);
        int in[2];
        int out[2];
        if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0) broken("pipes to the reader can be made");
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
        posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
        std::string script = std::string(CORVANE_FUZZ_DIR) + "/CodexConfigCheck.py";
        std::string python = "python3";
        std::string isolated = "-I";
        char* arguments[] = {python.data(), isolated.data(), script.data(), nullptr};
        pid_t child = 0;
        if (::posix_spawnp(&child, "python3", &actions, nullptr, arguments, environ) != 0)
            broken("python3 runs fuzz/CodexConfigCheck.py");
        posix_spawn_file_actions_destroy(&actions);
        ::close(in[0]);
        ::close(out[1]);
        toReader_ = in[1];
        fromReader_ = ::fdopen(out[0], "r");
        if (fromReader_ == nullptr) broken("the reader's verdicts can be read");
    }

    int toReader_ = -1;
    std::FILE* fromReader_ = nullptr;
};

// Checks the file as written against its text before, for install from `hookPath`, or uninstall.
void requireWritten(const std::string& path, const std::string& original, std::optional<std::string_view> hookPath) {
    nlohmann::json request = {{"path", path}, {"result", contentsOf(path)}, {"commands", nullptr}};
    request["original"] = Text::isValidUtf8(original) ? nlohmann::json(original) : nlohmann::json(nullptr);
    if (hookPath) {
        request["commands"] = nlohmann::json::object();
        for (std::string_view event : CodexHooksFile::events)
            request["commands"][std::string(event)] = CodexHooksFile::managedCommand(*hookPath, event);
    }
    IndependentReader::shared().check(request);
}

// The file runs exactly one group of ours per event, from `hookPath`, and the rest is what
// `original` held; its status says so.
void requireInstalled(const std::string& path, std::string_view hookPath, const std::string& original) {
    requireWritten(path, original, hookPath);
    CodexHookInstaller installer(path, Environment::process(), FileInterface::real(), [] {});
    require(installer.status().isInstalled(), "installed hooks are reported");
}

// Installs; false when the installer refuses the file, which it then leaves as it was.
bool installed(CodexHookInstaller& installer, const std::string& path, std::string_view hookPath) {
    const std::string before = contentsOf(path);
    try {
        installer.install(std::string(hookPath));
        return true;
    } catch (const ConfigurationError&) {
        require(contentsOf(path) == before, "a refused file is left as it was");
        return false;
    }
}

}  // namespace
}  // namespace corvane::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace corvane;
    using namespace corvane::fuzz;
    const ScratchFolder& scratch = ScratchFolder::shared();
    scratch.clear();
    const std::string contents(textOf(data, size));
    const std::string path = scratch.write("config.toml", contents);

    // Nothing else writes the scratch file: the writer need not wait to look at it again.
    CodexHookInstaller installer(path, Environment::process(), FileInterface::real(), [] {});
    (void)installer.status();
    (void)installer.trust();
    try {
        installer.uninstall();
        if (contentsOf(path) != contents && FileSystem::fileExists(path)) requireWritten(path, contents, std::nullopt);
    } catch (const ConfigurationError&) {
        // What it could not remove is named.
    }
    (void)installer.status();

    FileSystem::writeFileAtomically(path, contents, 0600);
    if (!installed(installer, path, kHookPath)) return 0;
    requireInstalled(path, kHookPath, contents);
    (void)installer.trust();
    const std::string once = contentsOf(path);
    require(installed(installer, path, kHookPath), "an installed file can be installed again");
    require(contentsOf(path) == once, "installing twice leaves the file as installing once wrote it");

    require(installed(installer, path, kMovedHookPath), "an installed file can be installed from another place");
    requireInstalled(path, kMovedHookPath, contents);
    require(installed(installer, path, kHookPath), "an installed file can be installed back from the first place");
    requireInstalled(path, kHookPath, contents);

    installer.uninstall();
    const std::string uninstalled = contentsOf(path);
    if (FileSystem::fileExists(path)) requireWritten(path, contents, std::nullopt);
    require(!installer.status().isInstalled(), "nothing is reported installed after uninstall");
    installer.uninstall();
    require(contentsOf(path) == uninstalled, "uninstalling again writes nothing");
    (void)installer.trust();
    return 0;
}
