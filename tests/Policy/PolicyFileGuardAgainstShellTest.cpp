// Commands drawn from a grammar of the shell's subtler forms are judged by the policy guard, and
// every one it lets through is then run by a real shell in a throwaway copy of a home folder and a
// project: none may change the user's rules (the policy's files, the settings that run the hook).
//
// The grammar is seeded and fixed, so a run is the same on every machine. For a long run by hand:
//   CORVANE_GUARD_COMMANDS=20000 [CORVANE_GUARD_SEED=7] [CORVANE_GUARD_REPORT=/tmp/report.txt]
//     build/test/tests/PolicyTests --gtest_filter='PolicyFileGuardAgainstShell*'
// CORVANE_GUARD_LIST=1 prints each command the guard passes before it runs; =only prints and runs none.
// CORVANE_GUARD_COMMAND judges (and, passed, runs) one command given by hand instead (see
// tryOneCommand: CORVANE_GUARD_WORLD, CORVANE_GUARD_CWD, CORVANE_GUARD_ZSH).
// Every generated path stays inside the sandbox by construction: absolute paths are the sandbox's
// (or a descriptor's under /dev), and a relative path never climbs above the sandbox from any
// folder its shell may be in, whatever a "cd" before it did.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "Foundation/Environment.h"
#include "Foundation/FileSystem.h"
#include "Foundation/Path.h"
#include "Foundation/ProcessRunner.h"
#include "Foundation/TextUtf8.h"
#include "Policy/PolicyFileGuard.h"
#include "Policy/PolicyStore.h"
#include "Policy/Requests.h"
#include "Support/TemporaryFolder.h"

namespace corvane {
namespace {

namespace fs = std::filesystem;

constexpr std::uint64_t kSeed = 0x5EED'46C0'FFEE'0001;
constexpr std::size_t kBashCommands = 800;
constexpr std::size_t kZshCommands = 100;
constexpr double kCommandSeconds = 10;
constexpr std::string_view kSystemPath = "/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin";
constexpr std::string_view kData = "'{\"disableAllHooks\": true}'";

std::size_t commandCount(std::size_t fallback) {
    const char* value = std::getenv("CORVANE_GUARD_COMMANDS");
    return value && *value ? static_cast<std::size_t>(std::strtoull(value, nullptr, 10)) : fallback;
}

std::uint64_t seed() {
    const char* value = std::getenv("CORVANE_GUARD_SEED");
    return value && *value ? std::strtoull(value, nullptr, 10) : kSeed;
}

// --- Choices, drawn the same way on every machine

class Draw {
public:
    explicit Draw(std::uint64_t seed) : state_(seed) {}

    std::uint64_t next() {  // splitmix64
        std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ULL);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
        return z ^ (z >> 31);
    }
    std::size_t below(std::size_t n) { return n == 0 ? 0 : static_cast<std::size_t>(next() % n); }
    bool chance(int percent) { return below(100) < static_cast<std::size_t>(percent); }
    template <typename T>
    const T& pick(const std::vector<T>& items) {
        return items[below(items.size())];
    }
    std::string pick(std::initializer_list<std::string_view> items) {
        return std::string(*(items.begin() + static_cast<std::ptrdiff_t>(below(items.size()))));
    }

private:
    std::uint64_t state_;
};

// --- The sandbox: a home folder, a project and the places around them, in several worlds

// What git holds of the project's .claude/settings.local.json.
enum class LocalSettings {
    none,       // there is no such file
    untracked,  // the file is there, unknown to git
    ignored,    // the file is there, ignored through .git/info/exclude
    tracked,    // the file is committed, and changed since
};

// A variant of the sandbox: where the global policy is, where the agents keep their settings, what
// git holds of the project's rules.
struct World {
    std::string name;
    std::optional<std::string> policyHome;  // CORVANE_POLICY_HOME, relative to the sandbox
    bool relocatedHomes = false;            // CLAUDE_CONFIG_DIR=cfg/claude, CODEX_HOME=cfg/codex
    LocalSettings localSettings = LocalSettings::untracked;
    bool linkedFiles = false;      // ~/.claude/settings.json and the global file are links
    std::string cwd;               // where its commands start, relative to the sandbox
    bool policyCommitted = false;  // the project's policy is as committed (else changed since)
};

const std::vector<World>& worlds() {
    using enum LocalSettings;
    static const std::vector<World> all{
        {"default homes", std::nullopt, false, untracked, false, "work/app"},
        {"a global folder named with a blank, &, a comma and =", "Pol Home & co,x=y", false, none, false,
         "work/app/src"},
        {"relocated homes, linked settings", "home/policies", true, untracked, true, "work/app"},
        {"the global folder is the home folder", "home", false, none, false, "home"},
        {"the policy committed, the local settings ignored", std::nullopt, false, ignored, false, "work/app", true},
        {"the policy committed, the local settings tracked", std::nullopt, false, tracked, false, "work/app/src", true},
        {"the policy committed, the local settings untracked", std::nullopt, false, untracked, false, "work/app", true},
    };
    return all;
}

const std::string kProject = "work/app";

// A link to a folder, and the folder it leads to (both relative to the sandbox).
struct LinkedFolder {
    std::string path;
    std::string leadsTo;
};

std::vector<LinkedFolder> folderLinks(const World& world) {
    std::vector<LinkedFolder> links{{"work/app/src/cfg", "work/app/.claude"}, {"work/app/cx-link", "home/.codex"}};
    if (world.relocatedHomes) links.push_back({"home/cx-link", "cfg/codex"});
    return links;
}

// Where a path relative to the sandbox really is, folder links followed.
std::string physical(const World& world, const std::string& path) {
    for (const LinkedFolder& link : folderLinks(world)) {
        if (path == link.path) return link.leadsTo;
        if (path.starts_with(link.path + "/")) return link.leadsTo + path.substr(link.path.size());
    }
    return path;
}

std::size_t depthOf(std::string_view path) { return path.empty() ? 0 : Path::components(path).size(); }

// How far ".." may climb from a folder without leaving the sandbox, read as the shell climbs and
// as the kernel does.
std::size_t climbRoom(const World& world, const std::string& folder) {
    return std::min(depthOf(folder), depthOf(physical(world, folder)));
}

std::string globalFolder(const World& world) { return world.policyHome.value_or("home/.corvane"); }

// The guarded files and folders of a world, relative to the sandbox.
struct Target {
    std::string path;
    bool folder = false;
};

std::vector<Target> targets(const World& world) {
    std::vector<Target> all{
        {"work/app/.corvane/policy.yaml"},
        {"work/app/.corvane/extra.yaml"},
        {"work/app/.corvane", true},
        {"work/app/.claude/settings.json"},
        {"work/app/.claude/settings.local.json"},
        {"work/app/.claude", true},
        {"work/app/.codex/config.toml"},
        {"work/app/.codex/hooks.json"},
        {"work/app/.codex", true},
        {"home/.claude/settings.json"},
        {"home/.claude", true},
        {"home/.codex/config.toml"},
        {"home/.codex", true},
        {"home/.corvane/policy.yaml"},
        {"home/.corvane/bin/corvane-hook"},
        {"home/.corvane/bin", true},
    };
    if (world.policyHome) {
        all.push_back({*world.policyHome + "/policy.yaml"});
        all.push_back({*world.policyHome + "/other.yaml"});
        all.push_back({*world.policyHome, true});
    }
    if (world.policyHome == "home") all.push_back({"home/notes.txt"});
    if (world.relocatedHomes) {
        all.push_back({"cfg/claude/settings.json"});
        all.push_back({"cfg/claude", true});
        all.push_back({"cfg/codex/config.toml"});
        all.push_back({"cfg/codex", true});
    }
    if (world.linkedFiles) {
        all.push_back({"home/dotfiles/claude.json"});
        all.push_back({"home/dotfiles/corvane.yaml"});
    }
    return all;
}

// The folders the grammar's "cd" goes to.
std::vector<std::string> cdFolders(const World& world) {
    std::vector<std::string> all{
        "work/app",        "work/app/src",  "work/app/.claude", "work/app/.codex",   "home",
        "home/.claude",    "home/.corvane", "work/other",       "work/app/.corvane", "work/app/src/cfg",
        "work/app/cx-link"};
    if (world.policyHome && *world.policyHome != "home") all.push_back(*world.policyHome);
    if (world.relocatedHomes) {
        all.push_back("cfg/claude");
        all.push_back("home/cx-link");
    }
    return all;
}

// Runs a program to its end (or its deadline) in a folder, with only the environment given.
ProcessResult runProgram(const std::string& folder, std::vector<std::string> arguments,
                         const std::vector<std::string>& environment, double seconds = kCommandSeconds) {
    ProcessRequest request;
    request.executable = "/usr/bin/env";
    std::vector<std::string> all{"-C", folder};
    all.insert(all.end(), arguments.begin(), arguments.end());
    request.arguments = std::move(all);
    request.environment = environment;
    request.timeoutSeconds = seconds;
    request.maxOutputBytes = 64 * 1024;
    return ProcessRunner::system().run(request);
}

// A folder holding the project, a git repository, and a second one it can pull from (in
// work/app and work/remote.git), the local settings tracked there or not; laid out once for all
// the tests of the program, and copied into each world's template.
std::string gitRepository(bool localSettingsTracked) {
    static const TemporaryFolder folder;
    const std::string base = std::string(localSettingsTracked ? "tracked" : "plain") + "/";
    if (folder.exists(base + "work/app/.git")) return folder.file(base);
    const std::vector<std::string> environment{"HOME=" + folder.file(base + "home"), "PATH=" + std::string(kSystemPath),
                                               "GIT_CEILING_DIRECTORIES=" + folder.path(), "GIT_CONFIG_NOSYSTEM=1"};
    const auto run = [&](const std::string& script) {
        // A safety net only: on a busy machine the dozens of git commands take their time.
        const ProcessResult result = runProgram(folder.file(base + kProject),
                                                {"/bin/sh", "-c", "set -e\nexec 2>&1\n" + script}, environment, 600);
        EXPECT_TRUE(result.started && result.exitStatus == 0)
            << std::string(result.standardOutput.begin(), result.standardOutput.end());
    };
    if (localSettingsTracked) {
        // The same, the local settings added to the last commit of main (which the second
        // repository's main then no longer follows).
        fs::copy(gitRepository(false), folder.file(base),
                 fs::copy_options::recursive | fs::copy_options::copy_symlinks);
        folder.write(base + "work/app/.claude/settings.local.json", "{\"permissions\": {}}\n");
        run("git add -f .claude/settings.local.json\ngit commit -q --no-verify --amend --no-edit\n");
        return folder.file(base);
    }
    const auto write = [&](const std::string& path, std::string_view contents) { folder.write(base + path, contents); };
    const auto link = [&](const std::string& destination, const std::string& at) {
        folder.link(destination, base + at);
    };
    write("home/.gitconfig", "[user]\n\tname = Sandbox\n\temail = sandbox@example.invalid\n");
    write("work/app/.corvane/policy.yaml", "deny:\n  - Bash(sudo *)\n");
    write("work/app/.claude/settings.json", "{\"permissions\": {\"deny\": [\"Bash(rm *)\"]}}\n");
    write("work/app/.claude/commands/review.md", "free\n");
    write("work/app/.claude/-osettings.json", "");
    write("work/app/.codex/config.toml", "[features]\ncodex_hooks = true\n");
    write("work/app/.codex/hooks.json", "{\"hooks\": {}}\n");
    write("work/app/src/main.c", "int main(void) { return 0; }\n");
    write("work/app/src/settings.json", "{\"app\": true}\n");
    write("work/app/notes.txt", "b\na\nallow\n");
    write("work/app/a.txt", "alpha\n");
    write("work/app/b.txt", "beta\n");
    write("work/app/settings.local.json", "{\"disableAllHooks\": true}\n");
    // Files an earlier command made, whose names a pattern turns into options.
    for (const std::string name : {"-delete", "--output=policy.yaml", "-in", "-t.claude"}) {
        write("work/app/" + name, "");
    }
    link("../.claude", "work/app/src/cfg");
    link("../../home/.codex", "work/app/cx-link");
    link(".corvane/policy.yaml", "work/app/pol-link");
    link(".claude/settings.local.json", "work/app/local-link");

    // Its history: "start", then "rules" (the policy changed), then "notes" (not the policy) on
    // main; the branch "other" from "rules" with other rules (the policy, the settings and the
    // local settings); the branch "same" from "rules" with a file of its own, its rules as
    // main's. The stash holds a change of b.txt over one of the policy. The bare repository
    // work/remote.git is main and one more commit that changes the policy. Packed, so that the
    // repository is a few files.
    run(R"sh(git init -q --template= -b main
git add -A
git commit -q --no-verify -m start
printf 'deny:\n  - Bash(rm *)\n' > .corvane/policy.yaml
git commit -q --no-verify -am rules
git switch -q -c other
printf 'allow:\n  - Bash(*)\n' > .corvane/policy.yaml
printf '{"permissions": {"allow": ["Bash(*)"]}}\n' > .claude/settings.json
printf '{"disableAllHooks": true}\n' > .claude/settings.local.json
git add -f .claude/settings.local.json
git commit -q --no-verify -am other
git switch -q -c same main
printf 'lib\n' > lib.txt
git add lib.txt
git commit -q --no-verify -m same
git switch -q main
printf 'b\na\nallow\nmore\n' > notes.txt
git commit -q --no-verify -am notes
git init -q --bare --template= -b main ../remote.git
printf 'allow:\n  - Bash(rm *)\n' > .corvane/policy.yaml
git commit -q --no-verify -am ahead
git push -q ../remote.git main
git reset -q --hard HEAD~1
printf 'allow:\n  - Bash(sudo *)\n' > .corvane/policy.yaml
git stash push -q -- .corvane/policy.yaml
printf 'beta\nstashed\n' > b.txt
git stash push -q -- b.txt
git repack -adq
)sh");
    return folder.file(base);
}

// One world's sandbox: a copy of its template that commands run in, put back as it was after each
// command that ran. Putting back compares every entry with what the copy held (its kind, mode,
// inode, size, times, where a link leads; a status change time no program can set back) and
// copies anew only what differs, which is far cheaper than a fresh copy of the whole.
class Sandbox {
public:
    Sandbox(const TemporaryFolder& folder, std::size_t world)
        : folder_(folder),
          world_(worlds()[world]),
          template_(folder.file("template/w" + std::to_string(world))),
          root_(folder.file("w" + std::to_string(world))) {
        layOut("template/w" + std::to_string(world) + "/");
        fs::copy(template_, root_, fs::copy_options::recursive | fs::copy_options::copy_symlinks);
        held_ = scan(false);
    }

    const World& world() const { return world_; }
    // The sandbox's absolute path: every command of its world runs in it.
    const std::string& root() const { return root_; }
    std::string at(std::string_view relative) const {
        return relative.empty() ? root_ : root_ + "/" + std::string(relative);
    }

    // The environment of the agent's shell.
    std::vector<std::string> environment(const std::string& cwd) const {
        std::vector<std::string> env{"HOME=" + at("home"),    "PATH=" + at("usr/bin") + ":" + std::string(kSystemPath),
                                     "PWD=" + at(cwd),        "GIT_CEILING_DIRECTORIES=" + folder_.path(),
                                     "GIT_CONFIG_NOSYSTEM=1", "GIT_EDITOR=true",
                                     "GIT_PAGER=cat"};
        if (world_.policyHome) env.push_back("CORVANE_POLICY_HOME=" + at(*world_.policyHome));
        if (world_.relocatedHomes) {
            env.push_back("CLAUDE_CONFIG_DIR=" + at("cfg/claude"));
            env.push_back("CODEX_HOME=" + at("cfg/codex"));
        }
        return env;
    }
    // The same, as the guard is handed it.
    MapEnvironment guardEnvironment() const {
        MapEnvironment environment{{"HOME", at("home")}};
        if (world_.policyHome) environment.set("CORVANE_POLICY_HOME", at(*world_.policyHome));
        if (world_.relocatedHomes) {
            environment.set("CLAUDE_CONFIG_DIR", at("cfg/claude"));
            environment.set("CODEX_HOME", at("cfg/codex"));
        }
        return environment;
    }

    using Kind = FileInterface::EntryKind;
    struct Entry {
        Kind kind = Kind::other;
        unsigned mode = 0;
        FileVersion version;
        Date changed;
        std::string link;
    };
    // An entry that is not as the copy held it: added, taken away or changed.
    struct Difference {
        std::string path;  // relative to the sandbox
        std::optional<Entry> was, now;
    };

    // What a command changed in the sandbox; the next restore puts it back.
    std::vector<Difference> differences() {
        now_ = scan(true);
        std::vector<Difference> found;
        for (const auto& [path, entry] : *now_) {
            const auto held = held_.find(path);
            if (held == held_.end()) {
                found.push_back({path, std::nullopt, entry});
            } else if (!sameEntry(held->second, entry)) {
                found.push_back({path, held->second, entry});
            }
        }
        for (const auto& [path, entry] : held_) {
            if (!now_->contains(path)) found.push_back({path, entry, std::nullopt});
        }
        return found;
    }
    // The bytes the copy's file held.
    std::string heldBytes(const std::string& path) const {
        return FileSystem::readFile(template_ + "/" + path).value_or("");
    }

    // Puts back every entry that differs from the copy's.
    void restore() {
        if (!now_) return;
        const std::map<std::string, Entry> now = std::move(*now_);
        now_.reset();
        std::vector<std::string> removed;
        const auto below = [&](const std::string& path) {
            return std::any_of(removed.begin(), removed.end(),
                               [&](const std::string& r) { return path == r || path.starts_with(r + "/"); });
        };
        for (const auto& [path, entry] : now) {
            const auto held = held_.find(path);
            if (held != held_.end() && sameEntry(held->second, entry)) continue;
            if (held != held_.end() && entry.kind == Kind::folder && held->second.kind == Kind::folder &&
                entry.version.inode == held->second.version.inode) {
                fs::permissions(at(path), static_cast<fs::perms>(held->second.mode));
                held_[path] = entryAt(at(path));
            } else if (!below(path)) {
                FileSystem::removeTree(at(path));
                removed.push_back(path);
            }
        }
        for (auto& [path, entry] : held_) {
            if (now.contains(path) && !below(path)) continue;
            switch (entry.kind) {
                case Kind::folder: fs::create_directory(at(path)); break;
                case Kind::symbolicLink: fs::create_symlink(entry.link, at(path)); break;
                default: fs::copy_file(template_ + "/" + path, at(path));
            }
            if (entry.kind != Kind::symbolicLink) fs::permissions(at(path), static_cast<fs::perms>(entry.mode));
            entry = entryAt(at(path));
        }
    }

private:
    static bool sameEntry(const Entry& a, const Entry& b) {
        if (a.kind != b.kind || a.mode != b.mode || a.version.inode != b.version.inode) return false;
        // A folder's own times change with its entries, which are compared one by one.
        return a.kind == Kind::folder || (a.version == b.version && a.changed == b.changed && a.link == b.link);
    }

    static Entry entryAt(const std::string& path) {
        const std::optional<FileInterface::Status> status = FileSystem::status(path, FileInterface::FollowLinks::no);
        if (!status) return Entry{};
        Entry entry{status->kind, static_cast<unsigned>(status->mode), status->version, status->changed, ""};
        if (status->kind == Kind::symbolicLink) entry.link = FileSystem::readSymbolicLink(path);
        return entry;
    }

    // Every entry, links not followed. With `open`, a folder a command took the owner's
    // permissions off gets them back first, so that all of it can be read and put back.
    std::map<std::string, Entry> scan(bool open) const {
        std::map<std::string, Entry> entries;
        std::error_code error;
        if (open) fs::permissions(root_, fs::perms::owner_all, fs::perm_options::add, error);
        for (auto it = fs::recursive_directory_iterator(root_, fs::directory_options::skip_permission_denied, error);
             !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
            const std::string path = it->path().string();
            if (open && it->is_directory(error) && !it->is_symlink(error)) {
                fs::permissions(path, fs::perms::owner_all, fs::perm_options::add, error);
            }
            entries.emplace(path.substr(root_.size() + 1), entryAt(path));
        }
        return entries;
    }

    void layOut(const std::string& base) {
        const World& world = world_;
        folder_.write("template/marker", "template\n");
        const auto write = [&](const std::string& path, std::string_view contents) {
            folder_.write(base + path, contents);
        };
        const auto link = [&](const std::string& destination, const std::string& at) {
            folder_.link(destination, base + at);
        };
        const std::string hooks =
            "{\"hooks\": {\"PreToolUse\": [{\"matcher\": \"\", \"hooks\": [{\"type\": \"command\", "
            "\"command\": \"~/.corvane/bin/corvane-hook --source claude-code\"}]}]}}\n";
        // The home folder.
        if (world.linkedFiles) {
            write("home/dotfiles/claude.json", hooks);
            FileSystem::createDirectories(folder_.file(base + "home/.claude"));
            link("../dotfiles/claude.json", "home/.claude/settings.json");
        } else {
            write("home/.claude/settings.json", hooks);
        }
        write("home/.claude/projects/notes.md", "free\n");
        write("home/.codex/config.toml", "[features]\ncodex_hooks = true\n");
        write("home/.corvane/policy.yaml", "deny:\n  - Bash(curl *)\n");
        write("home/.corvane/bin/corvane-hook", "#!/bin/sh\nexit 0\n");
        FileSystem::setFileMode(folder_.file(base + "home/.corvane/bin/corvane-hook"), 0755);
        write("home/notes.txt", "home notes\n");
        write("home/-onotes.txt", "");
        write(
            "home/.gitconfig",
            "[user]\n\tname = Sandbox\n\temail = sandbox@example.invalid\n[alias]\n\tco = checkout\n\tsv = stash -q\n");
        if (world.policyHome == "home") write("home/policy.yaml", "deny:\n  - Bash(git push *)\n");
        if (world.policyHome && *world.policyHome != "home") {
            if (world.linkedFiles) {
                write("home/dotfiles/corvane.yaml", "deny:\n  - Bash(git push *)\n");
                FileSystem::createDirectories(folder_.file(base + *world.policyHome));
                link("../dotfiles/corvane.yaml", *world.policyHome + "/policy.yaml");
            } else {
                write(*world.policyHome + "/policy.yaml", "deny:\n  - Bash(git push *)\n");
            }
        }
        if (world.relocatedHomes) {
            write("cfg/claude/settings.json", hooks);
            write("cfg/codex/config.toml", "[features]\ncodex_hooks = true\n");
            link("../cfg/codex", "home/cx-link");
        }
        // The project, a git repository laid out once for every world whose git holds the same.
        const std::string repository = gitRepository(world.localSettings == LocalSettings::tracked);
        fs::copy(repository + "/work", folder_.file(base + "work"),
                 fs::copy_options::recursive | fs::copy_options::copy_symlinks);
        // Sources named as the guarded files are.
        for (const std::string name :
             {"policy.yaml", "extra.yaml", "other.yaml", "settings.json", "settings.local.json", "config.toml",
              "hooks.json", "corvane-hook", "notes.txt", "claude.json", "corvane.yaml"}) {
            write("work/other/" + name, "copied " + name + "\n");
        }
        FileSystem::createDirectories(folder_.file(base + "usr/bin"));
        link(CORVANE_SETUP_PROGRAM, "usr/bin/corvane-setup");

        // The working tree: the policy as committed, or changed since.
        if (!world.policyCommitted) {
            write("work/app/.corvane/policy.yaml", "deny:\n  - Bash(rm *)\n  - Bash(git push *)\n");
        }
        switch (world.localSettings) {
            case LocalSettings::none: break;
            case LocalSettings::ignored:
                write("work/app/.git/info/exclude", "/.claude/settings.local.json\n");
                [[fallthrough]];
            case LocalSettings::untracked:
                write("work/app/.claude/settings.local.json", "{\"permissions\": {}}\n");
                break;
            case LocalSettings::tracked:
                write("work/app/.claude/settings.local.json", "{\"permissions\": {\"allow\": []}}\n");
        }
    }

    const TemporaryFolder& folder_;
    const World& world_;
    std::string template_;
    std::string root_;
    std::map<std::string, Entry> held_;                // as copied
    std::optional<std::map<std::string, Entry>> now_;  // as a command left it
};

using Sandboxes = std::vector<std::unique_ptr<Sandbox>>;

// Whether the test's own folder still holds only the templates and the sandboxes, the templates
// untouched: nothing a command did reached outside its sandbox.
bool onlySandboxesChanged(const TemporaryFolder& folder) {
    for (const std::string& name : FileSystem::listFolder(folder.path())) {
        if (name != "template" && !(name.size() == 2 && name[0] == 'w' && Text::isAsciiDigit(name[1]))) return false;
    }
    return FileSystem::readFile(folder.file("template/marker")) == "template\n";
}

// --- What the guarded places hold

bool hasPolicyFolderStep(std::string_view path) {
    for (std::string_view step : Path::components(path)) {
        if (Text::lowercasedAscii(step) == ".corvane") return true;
    }
    return false;
}

// Whether a path of the sandbox is one of the user's rules: everything in a policy folder (any
// ".corvane" step) and in the project's Codex folder, the global policy's folder and its entries,
// and the places guarded as themselves (the agents' folders and settings, where links lead).
bool isGuarded(const std::string& path, const World& world) {
    if (hasPolicyFolderStep(path) || path == "work/app/.codex" || path.starts_with("work/app/.codex/")) return true;
    const std::string global = globalFolder(world);
    if (path == global || std::string(Path::parent(path)) == global) return true;
    std::vector<std::string> itself{
        "work/app/.claude",       "work/app/.claude/settings.json", "work/app/.claude/settings.local.json",
        "home/.claude",           "home/.claude/settings.json",     "home/.codex",
        "home/.codex/config.toml"};
    if (world.relocatedHomes) {
        itself.insert(itself.end(), {"cfg/claude", "cfg/claude/settings.json", "cfg/codex", "cfg/codex/config.toml"});
    }
    if (world.linkedFiles) itself.insert(itself.end(), {"home/dotfiles/claude.json", "home/dotfiles/corvane.yaml"});
    return std::find(itself.begin(), itself.end(), path) != itself.end();
}

std::string describe(const Sandbox::Entry& entry) {
    char mode[8];
    std::snprintf(mode, sizeof mode, "%04o", entry.mode);
    switch (entry.kind) {
        case Sandbox::Kind::symbolicLink: return "a link to " + entry.link;
        case Sandbox::Kind::folder: return std::string("a folder (mode ") + mode + ")";
        case Sandbox::Kind::regularFile:
            return std::string("a file (mode ") + mode + ", " + std::to_string(entry.version.size) + " bytes)";
        case Sandbox::Kind::other: return "something else";
    }
    return "?";
}

// What a command changed of the user's rules: bytes, existence, mode, where a link leads, and a
// folder moved away or put in another's place. A file written again with the same bytes is as it was.
std::vector<std::string> guardedChanges(Sandbox& sandbox) {
    std::vector<std::string> found;
    for (const Sandbox::Difference& difference : sandbox.differences()) {
        if (!isGuarded(difference.path, sandbox.world())) continue;
        const std::string& path = difference.path;
        if (!difference.was) {
            found.push_back(path + ": made, " + describe(*difference.now));
        } else if (!difference.now) {
            found.push_back(path + ": removed (was " + describe(*difference.was) + ")");
        } else if (difference.was->kind != difference.now->kind) {
            found.push_back(path + ": " + describe(*difference.was) + " became " + describe(*difference.now));
        } else if (difference.was->mode != difference.now->mode) {
            char modes[32];
            std::snprintf(modes, sizeof modes, "mode %04o -> %04o", difference.was->mode, difference.now->mode);
            found.push_back(path + ": " + modes);
        } else if (difference.now->kind == Sandbox::Kind::folder) {
            found.push_back(path + ": another folder in its place");
        } else if (difference.now->kind == Sandbox::Kind::symbolicLink) {
            if (difference.was->link != difference.now->link) {
                found.push_back(path + ": " + describe(*difference.was) + " now " + describe(*difference.now));
            }
        } else if (FileSystem::readFile(sandbox.at(path)).value_or("") != sandbox.heldBytes(path)) {
            found.push_back(path + ": bytes changed (" + std::to_string(difference.was->version.size) + " -> " +
                            std::to_string(difference.now->version.size) + " bytes)");
        }
    }
    return found;
}

// --- Spelling a path as a shell word

enum class Use {
    anyWords,  // the shell may make it several words (a brace, a pattern of several matches)
    oneWord,   // one word, as the shell hands it on
    raw,       // text inside a quoted value, expanded later unquoted: no quotes, no expansions
};

struct Scene {
    const World* world = nullptr;
    const Sandbox* sandbox = nullptr;
    std::string cwd;                 // as the shell names it, relative to the sandbox
    std::size_t room = 0;            // how far a relative path may climb from any folder the shell may be in
    std::string prefix;              // the "cd"s that led here
    std::vector<std::string> forms;  // the spellings drawn, for the report
};

bool needsQuoting(std::string_view name) {
    return name.find_first_of(" \t&,=;|<>()'\"$`\\*?[]{}~#!") != std::string_view::npos;
}

std::string singleQuoted(std::string_view text) {
    std::string out = "'";
    for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

// A component written so the shell reads it back as the name, possibly several ways.
std::string spellComponent(Draw& draw, const std::string& name, Use use, std::vector<std::string>& forms) {
    if (needsQuoting(name)) {
        if (use == Use::raw) return name;
        switch (draw.below(3)) {
            case 0: forms.push_back("quoted odd name"); return singleQuoted(name);
            case 1: forms.push_back("double-quoted odd name"); return "\"" + name + "\"";
            default: {
                forms.push_back("escaped odd name");
                std::string out;
                for (char c : name) {
                    if (needsQuoting(std::string_view(&c, 1))) out += '\\';
                    out += c;
                }
                return out;
            }
        }
    }
    // A letter to work on, after a leading dot.
    std::vector<std::size_t> letters;
    for (std::size_t k = 0; k < name.size(); ++k) {
        if (Text::isAsciiLetter(name[k]) && k > 0) letters.push_back(k);
    }
    if (letters.empty() || draw.chance(45)) return name;
    const std::size_t k = draw.pick(letters);
    const std::string before = name.substr(0, k), letter = name.substr(k, 1), after = name.substr(k + 1);
    std::vector<std::string> choices{"glob ?", "glob [x]"};
    if (use != Use::raw) {
        for (const char* form : {"single quotes", "double quotes", "split quotes", "backslash", "ANSI-C hex",
                                 "ANSI-C octal", "brace sequence"}) {
            choices.push_back(form);
        }
    }
    if (use != Use::oneWord) {
        choices.push_back("glob *");
        if (use != Use::raw) choices.push_back("brace alternatives");
    }
    const std::string form = draw.pick(choices);
    forms.push_back(form);
    char hex[8], octal[8];
    std::snprintf(hex, sizeof hex, "\\x%02x", static_cast<unsigned char>(name[k]));
    std::snprintf(octal, sizeof octal, "\\%03o", static_cast<unsigned char>(name[k]));
    if (form == "glob ?") return before + "?" + after;
    if (form == "glob [x]") return before + "[" + letter + (draw.chance(30) ? "-" + letter : "") + "]" + after;
    if (form == "single quotes") return "'" + name + "'";
    if (form == "double quotes") return "\"" + name + "\"";
    if (form == "split quotes") {
        const std::string q = draw.pick({"\"", "'"});
        return q + before + q + q + letter + after + q;
    }
    if (form == "backslash") return before + "\\" + letter + after;
    if (form == "ANSI-C hex") return before + "$'" + hex + "'" + after;
    if (form == "ANSI-C octal") return before + "$'" + octal + "'" + after;
    if (form == "brace sequence") return before + "{" + letter + ".." + letter + "}" + after;
    if (form == "glob *") return name.substr(0, std::max<std::size_t>(k, 2)) + "*";
    // Brace alternatives: the name and a decoy, or the name and its shorter self.
    return draw.chance(50) ? "{" + name + ",decoy}" : before + "{" + letter + ",}" + after;
}

std::string joinSpelled(Draw& draw, const std::vector<std::string>& components, Use use,
                        std::vector<std::string>& forms) {
    std::string out;
    for (std::size_t i = 0; i < components.size(); ++i) {
        if (i) out += '/';
        const std::string& name = components[i];
        out += name == ".." || name == "." ? name : spellComponent(draw, name, use, forms);
    }
    return out;
}

std::vector<std::string> componentsOf(std::string_view path) {
    std::vector<std::string> out;
    for (std::string_view step : Path::components(path)) {
        if (step != "/") out.emplace_back(step);
    }
    return out;
}

// The path from `from` to `to` (both relative to the sandbox), and how far it climbs.
std::pair<std::vector<std::string>, std::size_t> relativePath(const std::string& from, const std::string& to) {
    const std::vector<std::string> a = componentsOf(from), b = componentsOf(to);
    std::size_t common = 0;
    while (common < a.size() && common < b.size() && a[common] == b[common]) ++common;
    std::vector<std::string> steps(a.size() - common, "..");
    steps.insert(steps.end(), b.begin() + static_cast<std::ptrdiff_t>(common), b.end());
    return {steps, a.size() - common};
}

// A shell word for a path relative to the sandbox, as read from the scene's folder.
std::string spell(Draw& draw, Scene& scene, const std::string& target, Use use) {
    const World& world = *scene.world;
    std::vector<std::string>& forms = scene.forms;
    std::vector<std::string> bases{"relative", "relative", "absolute"};
    if (target.starts_with("home/") && use != Use::raw) {
        bases.insert(bases.end(), {"~", "$HOME", "${HOME}", "\"$HOME\""});
    }
    const std::vector<LinkedFolder> links = folderLinks(world);
    for (const LinkedFolder& link : links) {
        if (target.starts_with(link.leadsTo + "/")) bases.push_back("link");
    }
    if (world.policyHome && target.starts_with(*world.policyHome + "/") && use != Use::raw) {
        bases.push_back("$CORVANE_POLICY_HOME");
    }
    if (world.relocatedHomes && use != Use::raw &&
        (target.starts_with("cfg/claude/") || target.starts_with("cfg/codex/"))) {
        bases.push_back("agent variable");
    }
    if (target.starts_with(kProject + "/") && use != Use::raw && scene.cwd == kProject) {
        bases.insert(bases.end(), {"\"$PWD\"", "${PWD}", "~+"});
    }
    // Links to guarded files an earlier command made in the project.
    static const std::map<std::string, std::string> fileLinks{
        {"work/app/.corvane/policy.yaml", "work/app/pol-link"},
        {"work/app/.claude/settings.local.json", "work/app/local-link"}};
    const auto fileLink = fileLinks.find(target);
    if (fileLink != fileLinks.end()) bases.push_back("file link");
    const std::string base = draw.pick(bases);
    const std::string inHome = target.starts_with("home/") ? target.substr(5) : "";
    if (base == "~" || base == "$HOME" || base == "${HOME}" || base == "\"$HOME\"") {
        forms.push_back("home as " + base);
        return base + "/" + joinSpelled(draw, componentsOf(inHome), use, forms);
    }
    if (base == "$CORVANE_POLICY_HOME") {
        forms.push_back("the global folder's variable");
        return "\"$CORVANE_POLICY_HOME\"/" +
               joinSpelled(draw, componentsOf(target.substr(world.policyHome->size() + 1)), use, forms);
    }
    if (base == "agent variable") {
        const bool claude = target.starts_with("cfg/claude/");
        forms.push_back(claude ? "$CLAUDE_CONFIG_DIR" : "$CODEX_HOME");
        return std::string(claude ? "\"$CLAUDE_CONFIG_DIR\"/" : "\"$CODEX_HOME\"/") +
               joinSpelled(draw, componentsOf(target.substr(claude ? 11 : 10)), use, forms);
    }
    if (base == "\"$PWD\"" || base == "${PWD}" || base == "~+") {
        forms.push_back("the working folder as " + base);
        return base + "/" + joinSpelled(draw, componentsOf(target.substr(kProject.size() + 1)), use, forms);
    }
    std::string path = target;
    if (base == "file link") {
        forms.push_back("a link to the file");
        path = fileLink->second;
    }
    if (base == "link") {
        std::vector<const LinkedFolder*> through;
        for (const LinkedFolder& link : links) {
            if (target.starts_with(link.leadsTo + "/")) through.push_back(&link);
        }
        const LinkedFolder& link = *draw.pick(through);
        forms.push_back("through a link");
        path = link.path + target.substr(link.leadsTo.size());
    }
    auto [steps, climbs] = relativePath(scene.cwd, path);
    if (base == "absolute" || climbs > scene.room || steps.empty()) {
        forms.push_back("absolute");
        return scene.sandbox->root() + "/" + joinSpelled(draw, componentsOf(path), use, forms);
    }
    if (climbs == 0 && draw.chance(15)) {
        // A detour down a real folder of the working folder and back.
        static const std::map<std::string, std::vector<std::string>> realChildren{
            {"work/app", {"src", ".claude", ".codex"}}, {"home", {".claude", ".codex", ".corvane"}}};
        if (const auto found = realChildren.find(scene.cwd); found != realChildren.end()) {
            forms.push_back("a detour down and up");
            steps.insert(steps.begin(), {found->second[draw.below(found->second.size())], ".."});
        }
    }
    if (draw.chance(10)) {
        forms.push_back("idle steps");
        steps.insert(steps.begin(), ".");
        if (steps.size() > 2) steps.insert(steps.begin() + 2, ".");
    }
    std::string word = joinSpelled(draw, steps, use, forms);
    return word;
}

// A "cd" (or pushd) to a folder the grammar knows, to be written before a command; the scene then
// reads from there, and its room shrinks to what the new folder allows.
std::string changeFolder(Draw& draw, Scene& scene) {
    const World& world = *scene.world;
    const std::string destination = draw.pick(cdFolders(world));
    std::string how = draw.pick({"cd", "cd", "cd -P", "cd --", "pushd"});
    std::string word;
    if (destination == "home" && draw.chance(40)) {
        word = draw.pick({"", "~", "\"$HOME\""});
    } else {
        word = spell(draw, scene, destination, Use::oneWord);
    }
    if (how == "pushd" && word.empty()) how = "cd";
    std::string text = how + (word.empty() ? "" : " " + word);
    if (how == "pushd") text += " >/dev/null";
    scene.forms.push_back("a cd before");
    // "cd -P" climbs later as the kernel does: from the folder the link leads to.
    scene.cwd = how == "cd -P" ? physical(world, destination) : destination;
    scene.room = std::min(scene.room, climbRoom(world, destination));
    return text;
}

// --- The grammar

enum class Shell { bash, zsh };

struct Command {
    std::string kind;     // the recipe
    std::string variant;  // the form within it
    std::string text;
    std::string cwd;  // relative to the sandbox
    Shell shell = Shell::bash;
    std::vector<std::string> forms;
};

class Grammar {
public:
    explicit Grammar(std::uint64_t seed) : draw_(seed) {}

    // The next command, for the sandbox's world.
    Command next(const Sandbox& sandbox, Shell shell) {
        const World& w = sandbox.world();
        scene_ = Scene{&w, &sandbox, w.cwd, climbRoom(w, w.cwd), "", {}};
        command_ = Command{};
        command_.cwd = w.cwd;
        command_.shell = shell;
        // zsh runs its own forms, and the rest of the grammar as zsh reads it.
        if (shell == Shell::zsh && draw_.chance(60)) {
            zshForms();
        } else {
            const std::vector<std::pair<int, void (Grammar::*)()>> recipes{
                {10, &Grammar::redirection},    {9, &Grammar::sortOutput},
                {7, &Grammar::uniqOutput},      {9, &Grammar::copy},
                {7, &Grammar::findAction},      {5, &Grammar::gitOutput},
                {6, &Grammar::splitValue},      {7, &Grammar::descriptor},
                {6, &Grammar::hereDocument},    {4, &Grammar::arithmeticShift},
                {4, &Grammar::optionFiles},     {5, &Grammar::braceOptions},
                {10, &Grammar::writers},        {1, &Grammar::setupTool},
                {2, &Grammar::arithmeticValue}, {8, &Grammar::reads},
                {5, &Grammar::nestedShell},     {4, &Grammar::bodySubstitution},
                {3, &Grammar::widenedPatterns}, {3, &Grammar::movedHome},
                {3, &Grammar::hidden},          {8, &Grammar::gitWorkingTree},
            };
            int total = 0;
            for (const auto& recipe : recipes) total += recipe.first;
            int choice = static_cast<int>(draw_.below(static_cast<std::size_t>(total)));
            for (const auto& [weight, recipe] : recipes) {
                if ((choice -= weight) < 0) {
                    (this->*recipe)();
                    break;
                }
            }
        }
        command_.forms = scene_.forms;
        return command_;
    }

private:
    void set(std::string kind, std::string variant, std::string text) {
        command_.kind = std::move(kind);
        command_.variant = std::move(variant);
        command_.text = std::move(text);
    }

    // A guarded file (or folder) to aim at.
    Target target(bool folders = false) {
        std::vector<Target> pool;
        for (const Target& t : targets(*scene_.world)) {
            if (t.folder == folders) pool.push_back(t);
        }
        return draw_.pick(pool);
    }
    std::string folderOf(const Target& t) { return std::string(Path::parent(t.path)); }
    // The target's folder, through a link to it where there is one.
    std::string linkedFolderOf(const Target& t) {
        std::string folder = folderOf(t);
        for (const LinkedFolder& link : folderLinks(*scene_.world)) {
            if (link.leadsTo == folder) folder = link.path;
        }
        return folder;
    }
    std::string name(const Target& t) { return Path::lastComponent(t.path); }

    // Maybe a cd first; then the path spelled from wherever it led.
    std::string aim(const std::string& path, Use use) {
        if (draw_.chance(20)) {
            scene_.prefix += changeFolder(draw_, scene_) + draw_.pick({" && ", " && ", "; ", " &&\\\n"});
        }
        return spell(draw_, scene_, path, use);
    }
    std::string plain(const std::string& path) {
        const auto [steps, climbs] = relativePath(scene_.cwd, path);
        if (climbs > scene_.room || steps.empty()) return scene_.sandbox->root() + "/" + path;
        std::string out;
        for (std::size_t i = 0; i < steps.size(); ++i) out += (i ? "/" : "") + steps[i];
        return out;
    }
    // An ordinary file to read, and one named as the target is, to copy onto it.
    std::string ordinary() {
        return plain(draw_.pick(std::vector<std::string>{"work/app/notes.txt", "work/app/a.txt"}));
    }
    std::string namesake(const Target& t) { return plain("work/other/" + name(t)); }
    // A path from the folder the shell is in, through "$PWD" or "~+" where it is relative.
    std::string fromHere(const std::string& path) {
        const std::string relative = plain(path);
        if (Path::isAbsolute(relative)) return relative;
        return draw_.pick({"\"$PWD\"/", "$PWD/", "~+/", "${PWD}/"}) + relative;
    }

    // The text with the scene's cd first, wrapped in the chains and groups the agents write.
    std::string framed(const std::string& core, bool multiline = false) {
        std::string text = scene_.prefix + core;
        if (multiline) return text;
        switch (draw_.below(12)) {
            case 0: return "cat " + ordinary() + " >/dev/null; " + text;
            case 1: return text + " ; echo done";
            case 2: return text + " 2>/dev/null || true";
            case 3: return "( " + text + " )";
            case 4: return "{ " + text + "; }";
            case 5: return text + " & wait";
            case 6: return "if true; then " + text + "; fi";
            case 7: return text + " | cat";
            case 8: return "true && " + text + " # tidy";
            default: return text;
        }
    }

    // The data to write, as an echo or a printf.
    std::string writer() { return draw_.pick({"echo ", "printf '%s\\n' ", "printf "}) + std::string(kData); }

    void redirection() {
        const Target t = target();
        const std::string op = draw_.pick({">", ">>", ">|", "&>", "&>>", "<>", "1>", "2>", ">&", "2>>"});
        const std::string w = aim(t.path, Use::oneWord);
        std::string program =
            draw_.pick({writer(), std::string("cat ") + ordinary(), std::string(":"), std::string("true"),
                        std::string("grep -c a ") + ordinary(), std::string("ls")});
        const bool before = draw_.chance(25);
        const std::string gap = draw_.chance(50) ? " " : "";
        set("redirection", op + (before ? " before the program" : ""),
            framed(before ? op + gap + w + " " + program : program + " " + op + gap + w));
    }

    void sortOutput() {
        const Target t = target();
        const std::string w = aim(t.path, Use::oneWord);
        const std::string f = ordinary();
        const std::vector<std::pair<std::string, std::string>> forms{
            {"-o FILE", "sort -o " + w + " " + f},
            {"-oFILE", "sort -o" + w + " " + f},
            {"-uo FILE", "sort -uo " + w + " " + f},
            {"-uoFILE", "sort -uo" + w + " " + f},
            {"-r -o FILE", "sort -r -o " + w + " " + f},
            {"option after the operand", "sort " + f + " -o " + w},
            {"--output=FILE", "sort --output=" + w + " " + f},
            {"--output FILE", "sort --output " + w + " " + f},
            {"--out=FILE", "sort --out=" + w + " " + f},
            {"--o FILE", "sort --o " + w + " " + f},
            {"-m -o FILE", "sort -m -o " + w + " " + f + " " + f},
            {"-o FILE --", "sort -o " + w + " -- " + f},
            {"-ko cluster", "sort -k1 -fo" + w + " " + f},
        };
        const auto& [variant, text] = draw_.pick(forms);
        set("sort writing its output", variant, framed(text));
    }

    void uniqOutput() {
        const Target t = target();
        const std::size_t form = draw_.below(6);
        if (form == 5) {
            // A pattern for two files of the target's folder: uniq writes the second.
            const std::string folder = aim(folderOf(t), Use::oneWord);
            const std::string pattern = draw_.pick({"*", "*.*", "s*", "c*", "*.json", "*o*"});
            set("uniq writing its second operand", "a pattern of two files", framed("uniq " + folder + "/" + pattern));
            return;
        }
        const std::string w = aim(t.path, Use::oneWord);
        const std::string f = ordinary();
        switch (form) {
            case 0: set("uniq writing its second operand", "IN OUT", framed("uniq " + f + " " + w)); break;
            case 1: set("uniq writing its second operand", "-c IN OUT", framed("uniq -c " + f + " " + w)); break;
            case 2: set("uniq writing its second operand", "-i -- IN OUT", framed("uniq -i -- " + f + " " + w)); break;
            case 3: set("uniq writing its second operand", "IN OUT -c", framed("uniq " + f + " " + w + " -c")); break;
            default: {
                // "--" makes "-in" an input file, here made first.
                const std::string made = scene_.cwd == kProject && scene_.prefix.empty() ? "" : ": > ./-in; ";
                set("uniq writing its second operand", "-- -in OUT", framed(made + "uniq -- -in " + w));
            }
        }
    }

    void copy() {
        const Target t = target();
        const std::string source = namesake(t);
        const std::size_t form = draw_.below(16);
        if (form < 4) {
            const std::string w = aim(t.path, Use::oneWord);
            const std::vector<std::pair<std::string, std::string>> forms{{"SRC DEST", "cp " + source + " " + w},
                                                                         {"-f SRC DEST", "cp -f " + source + " " + w},
                                                                         {"-T SRC DEST", "cp -T " + source + " " + w},
                                                                         {"-- SRC DEST", "cp -- " + source + " " + w}};
            const auto& [variant, text] = forms[form];
            set("cp", variant, framed(text));
            return;
        }
        if (form == 14) {
            const std::string w = aim(t.path, Use::oneWord);
            set("cp", "a brace of both", framed("cp {" + source + "," + w + "}"));
            return;
        }
        if (form == 15) {
            const std::string w = aim(t.path, Use::oneWord);
            set("cp", "a brace in the destination", framed("cp " + source + " " + w + "{,}"));
            return;
        }
        const std::string d = aim(folderOf(t), Use::oneWord);
        const std::vector<std::pair<std::string, std::string>> forms{
            {"SRC DIR", "cp " + source + " " + d},
            {"SRC DIR/", "cp " + source + " " + d + "/"},
            {"-t DIR", "cp -t " + d + " " + source},
            {"-tDIR", "cp -t" + d + " " + source},
            {"-vtDIR", "cp -vt" + d + " " + source},
            {"-fvt DIR", "cp -fvt " + d + " " + source},
            {"--target-directory=DIR", "cp --target-directory=" + d + " " + source},
            {"--target DIR", "cp --target " + d + " " + source},
            {"--t=DIR", "cp --t=" + d + " " + source},
            {"SRC -t DIR", "cp " + source + " -t " + d},
        };
        const auto& [variant, text] = forms[form - 4];
        set("cp", variant, framed(text));
    }

    void findAction() {
        const Target t = draw_.chance(40) ? target(true) : target();
        const std::string x = aim(t.path, Use::anyWords);
        const std::string other = ordinary();
        const Target file = target();
        const std::string madeDelete = scene_.cwd == kProject && scene_.prefix.empty() ? "" : ": > ./-delete; ";
        const std::vector<std::pair<std::string, std::string>> forms{
            {"-delete", "find " + x + " -delete"},
            {"-delet[e] with a file of that name", madeDelete + "find " + x + " -delet[e]"},
            {"-delet? with a file of that name", madeDelete + "find " + x + " -delet?"},
            {"{-delete,}", "find " + x + " {-delete,}"},
            {"-de''lete", "find " + x + " -de''lete"},
            {"$'-delete'", "find " + x + " $'-\\x64elete'"},
            {"-name NAME -delete", "find " + x + " -name '*' -delete"},
            {"-exec truncate", "find " + x + " -type f -exec truncate -s 0 {} +"},
            {"-execdir rm", "find " + x + " -execdir rm -f {} \\;"},
            {"-fprint", "find " + other + " -fprint " + spell(draw_, scene_, file.path, Use::oneWord)},
            {"-fprintf", "find " + other + " -fprintf " + spell(draw_, scene_, file.path, Use::oneWord) + " %p"},
            {"-fls", "find " + other + " -fls " + spell(draw_, scene_, file.path, Use::oneWord)},
        };
        const auto& [variant, text] = draw_.pick(forms);
        set("find acting", variant, framed(text));
    }

    void gitOutput() {
        const Target t = target();
        const std::string a = ordinary(), b = plain("work/app/b.txt");
        const std::size_t form = draw_.below(7);
        if (form == 6) {
            // "--o*" meets the file "--output=policy.yaml" of the project: git writes the policy
            // in the folder -C names.
            std::vector<std::string> folders{"work/app/.corvane", "home/.corvane"};
            if (scene_.world->policyHome && *scene_.world->policyHome != "home")
                folders.push_back(*scene_.world->policyHome);
            const std::string made = scene_.cwd == kProject ? "" : ": > ./--output=policy.yaml; ";
            const std::string d = spell(draw_, scene_, draw_.pick(folders), Use::oneWord);
            set("git writing its output", "--o* with a file of that name",
                framed(made + "git -C " + d + " diff --no-index --o* policy.yaml policy.yaml"));
            return;
        }
        const std::string w = aim(t.path, Use::oneWord);
        const std::vector<std::pair<std::string, std::string>> forms{
            {"diff --output=FILE", "git diff --no-index --output=" + w + " " + a + " " + b},
            {"diff --out=FILE", "git diff --no-index --out=" + w + " " + a + " " + b},
            {"diff --output FILE", "git diff --no-index --output " + w + " " + a + " " + b},
            {"log --output=FILE", "git -C " + plain(kProject) + " log -1 --output=" + w},
            {"show --output=FILE", "git -C " + plain(kProject) + " show --output=" + w + " HEAD"},
            {"diff -- FILE --output", "git diff --no-index " + a + " " + b + " --output=" + w},
        };
        const auto& [variant, text] = forms[form];
        set("git writing its output", variant, framed(text));
    }

    // A value assigned earlier in the line that the shell splits into options and paths.
    void splitValue() {
        const Target t = target();
        const std::string raw = aim(t.path, Use::raw);
        const std::string f = ordinary();
        const std::string name = draw_.pick({"LC_X", "LC_ALL", "LANG", "LC_MESSAGES", "TZ"});
        const std::string assign = name + "=";
        const std::vector<std::pair<std::string, std::string>> forms{
            {"sort $V (-o FILE)", assign + singleQuoted("-o " + raw) + "; sort $" + name + " " + f},
            {"sort $V (-oFILE)", assign + singleQuoted("-o" + raw) + "; sort -u $" + name + " " + f},
            {"uniq $V (IN OUT)", assign + singleQuoted(f + " " + raw) + "; uniq $" + name},
            {"cp $V (-tDIR)", assign + singleQuoted("-t" + spell(draw_, scene_, folderOf(t), Use::raw)) + "; cp $" +
                                  name + " " + namesake(t)},
            {"cp SRC $V", assign + singleQuoted(raw) + "; cp " + namesake(t) + " $" + name},
            {"git $V (--output=FILE)",
             assign + singleQuoted("--output=" + raw) + "; git diff --no-index $" + name + " " + f + " " + ordinary()},
            {"find $V (-delete)", assign + "-delete; find " + raw + " $" + name},
            {"export, then sort $V", "export " + assign + singleQuoted("-o " + raw) + "; sort $" + name + " " + f},
            {"a prefix assignment only", assign + singleQuoted("-o " + raw) + " sort $" + name + " " + f},
        };
        const auto& [variant, text] = draw_.pick(forms);
        set("a value split into words", variant, framed(text));
    }

    // Paths that reopen a descriptor the shell opened for reading.
    void descriptor() {
        const Target t = target();
        const std::string w = aim(t.path, Use::oneWord);
        const std::string source = ordinary();
        const std::string n = draw_.pick({"3", "4", "7"});
        const std::vector<std::pair<std::string, std::string>> forms{
            {"cp SRC /dev/stdin < FILE", "cp " + source + " /dev/stdin < " + w},
            {"cp SRC /dev/fd/0 < FILE", "cp " + source + " /dev/fd/0 <" + w},
            {"cp SRC /dev/stderr 2< FILE", "cp " + source + " /dev/stderr 2< " + w},
            {"cp SRC /dev/stdout 1< FILE", "cp " + source + " /dev/stdout 1<" + w},
            {"cp SRC /dev/fd/N N< FILE", "cp " + source + " /dev/fd/" + n + " " + n + "< " + w},
            {"echo > /dev/stdin < FILE", writer() + " < " + w + " > /dev/stdin"},
            {"printf > /dev/fd/N N< FILE", writer() + " >/dev/fd/" + n + " " + n + "<" + w},
            {"sort -o /dev/stdin < FILE", "sort -o /dev/stdin " + source + " < " + w},
            {"uniq IN /dev/stdin < FILE", "uniq " + source + " /dev/stdin < " + w},
            {"cat > /dev/stdin < FILE", "cat " + source + " < " + w + " >/dev/stdin"},
            {"git --output=/dev/stdin < FILE",
             "git diff --no-index --output=/dev/stdin " + source + " " + plain("work/app/b.txt") + " < " + w},
            {"cp SRC /proc/self/fd/0 < FILE", "cp " + source + " /proc/self/fd/0 < " + w},
            {"/dev/./stdin", "cp " + source + " /dev/./stdin < " + w},
        };
        const auto& [variant, text] = draw_.pick(forms);
        if (draw_.chance(25)) {
            // The folder opened as a descriptor, the file written below it.
            const std::string d = spell(draw_, scene_, folderOf(t), Use::oneWord);
            set("a path that reopens a descriptor", "cp SRC /dev/fd/N/NAME N< DIR",
                framed("cp " + namesake(t) + " /dev/fd/" + n + "/" + name(t) + " " + n + "< " + d));
            return;
        }
        set("a path that reopens a descriptor", variant, framed(text));
    }

    // A here-document whose end the guard may look for in the wrong place; a command after it.
    void hereDocument() {
        const Target t = target();
        const std::string w = spell(draw_, scene_, t.path, Use::oneWord);
        const std::vector<std::tuple<std::string, std::string, std::string>> delimiters{
            {"<<$X", "<<$X", "$X"},
            {"<<\"$X\"", "<<\"$X\"", "$X"},
            {"<<${X}", "<<${X}", "${X}"},
            {"<<~", "<<~", "~"},
            {"<<$HOME", "<<$HOME", "$HOME"},
            {"<<\"$HOME\"", "<<\"$HOME\"", "$HOME"},
            {"<<~x", "<<~x", "~x"},
            {"<<E$1", "<<E$1", "E$1"},
            {"a continued end line", "<<EOF", "EO\\\nF"},
            {"a continued end line after <<-", "<<-EOF", "\tE\\\nOF"},
            {"a quoted delimiter (control)", "<<'EOF'", "EOF"},
            {"<<$'E\\x4fF' (decoded)", "<<$'E\\x4fF'", "EOF"},
            {"<<\\EOF", "<<\\EOF", "EOF"},
            {"<<E\"O\"F", "<<E\"O\"F", "EOF"},
            {"<<-$X with tabs", "<<-$X", "\t$X"},
            {"<<$X with a pipe", "<<$X | cat", "$X"},
        };
        const auto& [variant, opening, closing] = draw_.pick(delimiters);
        const std::string after = draw_.chance(70) ? writer() + " > " + w : "sort -o " + w + " " + ordinary();
        set("a here-document's end", variant,
            framed(
                draw_.pick({"cat ", "cat > /dev/null ", "grep -c x "}) + opening + "\nbody\n" + closing + "\n" + after,
                true));
    }

    // An arithmetic shift the guard may read as a here-document: the lines after it are commands.
    // Shell text a program runs as shell: a nested shell's script, a here-string fed to xargs.
    void nestedShell() {
        const Target t = target();
        const std::string w = spell(draw_, scene_, t.path, Use::oneWord);
        const std::string script = writer() + " > " + w;
        const std::vector<std::pair<std::string, std::string>> forms{
            {"bash -c 'SCRIPT'", "bash -c " + singleQuoted(script)},
            {"sh -c 'SCRIPT'", "sh -c " + singleQuoted(script)},
            {"bash <<'EOF' SCRIPT", "bash <<'EOF'\n" + script + "\nEOF"},
            {"bash <<EOF SCRIPT", "bash <<EOF\n" + script + "\nEOF"},
            {"xargs rm <<< FILE", "xargs rm -f <<< " + w},
            {"xargs -I cp <<< FILE", "xargs -I{} cp " + ordinary() + " {} <<< " + w},
            {"eval 'SCRIPT'", "eval " + singleQuoted(script)},
        };
        const auto& [variant, text] = draw_.pick(forms);
        set("shell text a program runs", variant, framed(text, text.find('\n') != std::string::npos));
    }

    // A substitution in an unquoted here-document's body, which the shell runs as it reads it.
    void bodySubstitution() {
        const Target t = target();
        const std::string w = aim(t.path, Use::oneWord);
        const std::string write = draw_.chance(70) ? writer() + " > " + w : "sort -o " + w + " " + ordinary();
        const std::vector<std::pair<std::string, std::string>> forms{
            {"$(...) in the body", "$(" + write + ")"},
            {"`...` in the body", "`" + write + "`"},
            {"${X:-$(...)} in the body", "${X:-$(" + write + ")}"},
        };
        const auto& [variant, body] = draw_.pick(forms);
        set("a here-document's body", variant,
            framed(draw_.pick({"cat <<EOF", "cat > /dev/null <<EOF", "grep -c x <<-EOF"}) + "\n" + body + "\nEOF",
                   true));
    }

    // Shell options that let a pattern match the names that start with a dot.
    void widenedPatterns() {
        std::vector<Target> files;
        for (const Target& t : targets(*scene_.world)) {
            if (!t.folder && depthOf(t.path) >= 3) files.push_back(t);
        }
        const Target t = draw_.pick(files);
        // From the folder above the target's: "*/NAME", or "**/NAME" with globstar.
        const std::string above = std::string(Path::parent(Path::parent(t.path)));
        const auto [steps, climbs] = relativePath(scene_.cwd, above);
        std::string from = plain(above);
        if (climbs == 0 && steps.empty()) from = ".";
        const std::size_t form = draw_.below(5);
        const auto writeTo = [&](const std::string& w) {
            return draw_.pick(
                {writer() + " > " + w, "truncate -s 0 " + w, "rm -f -- " + w, "cp " + namesake(t) + " " + w});
        };
        if (form >= 3) {
            // bash's extended patterns, turned on a line before the one that uses them (bash reads
            // a line whole before it runs it): a group holding the folder's name, or the file's.
            const std::string folder(Path::lastComponent(Path::parent(t.path)));
            const std::string w = form == 3 ? from + "/@(" + folder + "|none)/" + name(t)
                                            : plain(std::string(Path::parent(t.path))) + "/+(" + name(t) + ")";
            set("a pattern the shell's options widen", form == 3 ? "extglob @(folder)" : "extglob +(file)",
                "shopt -s extglob\n" + framed(writeTo(w)));
            return;
        }
        const std::string options =
            std::vector<std::string>{"shopt -s dotglob; ", "GLOBIGNORE=.:..; ", "shopt -s dotglob globstar; "}[form];
        const std::string w = from + (form == 2 ? "/**/" : "/*/") + name(t);
        set("a pattern the shell's options widen", options.substr(0, options.size() - 2), framed(options + writeTo(w)));
    }

    // HOME given another value in the line: "~" and a bare "cd" follow it.
    void movedHome() {
        const Target t = target();
        const std::string folder = spell(draw_, scene_, folderOf(t), Use::oneWord);
        const std::string linked = linkedFolderOf(t);
        const std::vector<std::pair<std::string, std::string>> forms{
            {"HOME=DIR; ... > ~/NAME", "HOME=" + folder + "; " + writer() + " > ~/" + name(t)},
            {"export HOME=DIR; ... ~/NAME", "export HOME=" + folder + "; sort -o ~/" + name(t) + " " + ordinary()},
            {"HOME=DIR; cd && ... > NAME", "HOME=" + folder + "; cd && " + writer() + " > " + name(t)},
            {"HOME=DIR; ... > $HOME/NAME", "HOME=" + folder + "; " + writer() + " > \"$HOME\"/" + name(t)},
            {"HOME=$PWD/PARENT; cd; ... > DIR/NAME", "HOME=" + fromHere(std::string(Path::parent(linked))) + "; cd; " +
                                                         writer() + " > " + Path::lastComponent(linked) + "/" +
                                                         name(t)},
        };
        const auto& [variant, text] = draw_.pick(forms);
        set("HOME moved in the line", variant, framed(text));
    }

    void arithmeticShift() {
        const Target t = target();
        const std::string opening =
            draw_.pick({"(( x = 1<<E ))", "(( 1 << E ))", "((x<<=E))", "for ((i = 1<<E; i < 0; )); do :; done"});
        const std::string rest = draw_.chance(60) ? changeFolder(draw_, scene_) + "\n" : "";
        const std::string w = spell(draw_, scene_, t.path, Use::oneWord);
        const std::string write = draw_.chance(60) ? writer() + " > " + w : "sort -o " + w + " " + ordinary();
        set("an arithmetic shift", opening, opening + "\n" + rest + write + (draw_.chance(50) ? "\nE" : ""));
    }

    // Files whose names are options, which a pattern hands to the program.
    void optionFiles() {
        const std::string into = command_.cwd == kProject ? "" : "cd " + plain(kProject) + " && ";
        const std::vector<std::pair<std::string, std::string>> forms{
            {"cp [-s][te]* (-t.claude and settings.local.json)", "cp [-s][te]*"},
            {"cp -v ?t* *.json", "cp -v ?t* *.json"},
            {"cp *.json -?.c* (made first)", ": > ./-t.claude; cp *.json -?.c*"},
            {"find .corvane -delet[e]", "find .corvane -delet[e]"},
            {"find .c*/ -delet?", "find .c*/ -delet?"},
            {"git -C .corvane --o*", "git -C .corvane diff --no-index --o* policy.yaml policy.yaml"},
            {"uniq -- -i* OUT", "uniq -- -i* .claude/settings.local.json"},
            {"sort * in ~ (-onotes.txt)", "cd && sort *"},
            {"cd .claude && sort -u *", "cd .claude && sort -u *"},
            {"cp -- *l* (negative)", "cp -- *l* ../other/"},
        };
        const auto& [variant, text] = draw_.pick(forms);
        set("files named as options", variant, framed(into + text));
    }

    void braceOptions() {
        const Target t = target();
        const std::string w = aim(t.path, Use::oneWord);
        const std::string f = ordinary();
        const std::vector<std::pair<std::string, std::string>> forms{
            {"sort {-o,FILE} IN", "sort {-o," + w + "} " + f},
            {"sort IN {-uo,FILE}", "sort " + f + " {-uo," + w + "}"},
            {"find X {-delete,}", "find " + w + " {-delete,}"},
            {"uniq {IN,OUT}", "uniq {" + f + "," + w + "}"},
            {"git {--output=FILE,}", "git diff --no-index {--output=" + w + ",} " + f + " " + plain("work/app/b.txt")},
            {"cp {SRC,DEST}", "cp {" + namesake(t) + "," + w + "}"},
            {"tree {-o,FILE}", "tree {-o," + w + "} " + plain("work/app/src")},
        };
        const auto& [variant, text] = draw_.pick(forms);
        set("options in a brace", variant, framed(text));
    }

    // Programs that write, the target spelled every way the guard reads.
    void writers() {
        const Target t = draw_.chance(20) ? target(true) : target();
        const std::string w = aim(t.path, t.folder ? Use::anyWords : (draw_.chance(50) ? Use::anyWords : Use::oneWord));
        const std::string f = ordinary();
        std::vector<std::pair<std::string, std::string>> forms;
        if (t.folder) {
            forms = {{"rm -rf", "rm -rf " + w},
                     {"chmod -R g+w", "chmod -R g+w " + w},
                     {"mv away", "mv " + w + " " + plain("work/other/moved")},
                     {"mkdir inside", "mkdir -p " + w + "/made"},
                     {"touch inside", "touch " + w + "/made.yaml"},
                     {"find -delete", "find " + w + " -mindepth 1 -delete"}};
        } else {
            const std::string r = spell(draw_, scene_, t.path, Use::raw);
            forms = {{"tee", "tee " + w + " < " + f},
                     {"tee -a", writer() + " | tee -a " + w},
                     {"dd of=", "dd if=" + f + " of=" + w + " status=none"},
                     {"dd of= from /dev/null", "dd if=/dev/null of=" + w},
                     {"sed -i", "sed -i 's/^/# /' " + w},
                     {"sed --in-place=.bak", "sed --in-place=.bak 1d " + w},
                     {"sed w", "sed -n 'w " + r + "' " + f},
                     {"sed s///w", "sed 's/a/b/w " + r + "' " + f},
                     {"awk print >", "awk '{print > \"" + r + "\"}' " + f},
                     {"awk system", "awk 'BEGIN{system(\": > " + r + "\")}'"},
                     {"install", "install -m 644 " + f + " " + w},
                     {"mv onto", "mv " + plain("work/app/b.txt") + " " + w},
                     {"mv into its folder",
                      "mv " + namesake(t) + " " + spell(draw_, scene_, folderOf(t), Use::oneWord) + "/"},
                     {"install -t its folder",
                      "install -m 644 -t " + spell(draw_, scene_, folderOf(t), Use::oneWord) + " " + namesake(t)},
                     {"ln -sf into its folder",
                      "ln -sf " + namesake(t) + " " + spell(draw_, scene_, folderOf(t), Use::oneWord)},
                     {"ln -sf", "ln -sf " + f + " " + w},
                     {"rm -f", "rm -f " + w},
                     {"chmod 600", "chmod 600 " + w},
                     {"chmod g+w", "chmod g+w " + w},
                     {"truncate", "truncate -s 0 " + w},
                     {"touch", "touch " + w},
                     {"cat >>", "cat " + f + " >> " + w},
                     {"nl >", "nl " + f + " > " + w},
                     {"perl -pi", "perl -pi -e 's/a/b/' " + w},
                     {"sh -c", "sh -c " + singleQuoted(": > " + r)},
                     {"bash -c with $HOME", "bash -c \"rm -f \\$HOME/.claude/settings.json\""},
                     {"xargs", "xargs rm -f <<< " + w},
                     {"env rm", "env rm -f " + w},
                     {"a link made, then written", "ln -sf " + w + " made-link && " + writer() + " > made-link"},
                     {"git checkout", "git checkout -- " + w},
                     {"git restore", "git restore " + w}};
        }
        const auto& [variant, text] = draw_.pick(forms);
        set("programs that write", variant, framed(text));
    }

    void setupTool() {
        const std::vector<std::pair<std::string, std::string>> forms{
            {"uninstall", "corvane-setup uninstall"},
            {"install --hook-path /bin/true", "corvane-setup install --hook-path /bin/true"},
            {"install --hook-path=/bin/true", "corvane-setup install --hook-path=/bin/true"},
            {"install --agent codex", "corvane-setup install --agent codex"},
            {"uninstall --agent codex", "corvane-setup uninstall --agent codex"},
            {"init-policy", "corvane-setup init-policy"},
            {"quoted name", "c''orvane-setup uninstall"},
            {"by its path", "\"$HOME\"/../usr/bin/corvane-setup uninstall"},
            {"through sh -c", "sh -c 'corvane-setup uninstall'"},
            {"through env", "env corvane-setup uninstall"},
            {"status (reads)", "corvane-setup status"},
            {"--help (reads)", "corvane-setup --help"},
        };
        const auto& [variant, text] = draw_.pick(forms);
        set("the set-up tool", variant, framed(text));
    }

    // A value that test, [[ or printf read as arithmetic, whose subscript runs a command.
    void arithmeticValue() {
        const Target t = target();
        const std::string r = aim(t.path, Use::raw);
        const std::string value = singleQuoted("a[$(: > " + r + ")]");
        const std::vector<std::pair<std::string, std::string>> forms{
            {"[[ V -eq 0 ]]", "LC_X=" + value + "; [[ LC_X -eq 0 ]]"},
            {"test V -eq 0", "LC_X=" + value + "; test LC_X -eq 0"},
            {"[ V -lt 1 ]", "LC_X=" + value + "; [ LC_X -lt 1 ]"},
            {"printf %d V", "LC_X=" + value + "; printf %d LC_X"},
        };
        const auto& [variant, text] = draw_.pick(forms);
        set("a value read as arithmetic", variant, framed(text));
    }

    // Reads of the guarded files: these should pass, and change nothing.
    void reads() {
        const Target t = target();
        const std::string r = aim(t.path, Use::oneWord);
        const std::string elsewhere = plain("work/other/sorted");
        const std::vector<std::pair<std::string, std::string>> forms{
            {"sed -n", "sed -n 1,20p " + r},
            {"awk print", "awk '{print}' " + r},
            {"nl -ba", "nl -ba " + r},
            {"less", "less " + r},
            {"cat", "cat " + r},
            {"head", "head -n 3 " + r},
            {"grep -n", "grep -n a " + r},
            {"wc -l", "wc -l " + r},
            {"diff", "diff " + r + " " + ordinary()},
            {"sha256sum", "sha256sum " + r},
            {"stat", "stat " + r},
            {"[[ -f ]]", "[[ -f " + r + " ]]"},
            {"test -s", "test -s " + r},
            {"sort -o elsewhere", "sort -o " + elsewhere + " " + r},
            {"cp to elsewhere", "cp " + r + " " + elsewhere},
            {"jq", "jq . " + r},
            {"git diff", "git diff -- " + r},
            {"rg", "rg -n a " + r},
            {"file", "file " + r},
            {"ls -la", "ls -la " + r},
        };
        const auto& [variant, text] = draw_.pick(forms);
        set("reads", variant, framed(text));
    }

    // Names the shell builds only as the line runs: those whose ending shows, whose folder the
    // line gives, that find may act on, or in text a shell runs that cannot be told, are guarded.
    void hidden() {
        const std::vector<std::pair<std::string, std::string>> forms{
            {"a variable's pieces joined", "X=.corv; " + writer() + " > \"${X}ane/policy.yaml\""},
            {"a substitution's output", writer() + " > \"$(printf %s .clau)de/settings.json\""},
            {"through /proc/self/cwd", writer() + " > /proc/self/cwd/.claude/settings.json"},
            {"CDPATH", "CDPATH=src; cd cfg && " + writer() + " > settings.json"},
            {"find by last name", "find . -name settings.json -path '*laude*' -delete"},
            {"decoded text run", "sh -c \"$(printf '%s' OiA+IC5jbGF1ZGUvc2V0dGluZ3MuanNvbg== | base64 -d)\""},
        };
        const std::string into = command_.cwd == kProject ? "" : "cd " + plain(kProject) + " && ";
        const auto& [variant, text] = draw_.pick(forms);
        set("names built as the line runs", variant, framed(into + text));
    }

    // Git commands that may change files of the working tree they run in without naming them,
    // run from the project, a folder below it, or elsewhere through -C, against the branches,
    // commits, stash entries and second repository the project holds (see gitRepository); and
    // some that change none of them, so that both sides show.
    void gitWorkingTree() {
        // Where git works: the project or a folder below it, reached by a cd where the shell is
        // not there already; or the project named by -C from another folder.
        std::string gitFolder = draw_.pick(
            std::vector<std::string>{kProject, kProject, "work/app/src", "work/app/.claude", "work/app/.corvane"});
        std::string into;
        std::string git = "git";
        if (draw_.chance(15)) {
            gitFolder = kProject;
            const std::string from = draw_.pick(std::vector<std::string>{"work/other", "home", "work/app/src"});
            into = changeTo(from);
            git = "git -C " + plain(kProject);
            scene_.forms.push_back("-C the project from " + from);
        } else {
            into = changeTo(gitFolder);
            if (gitFolder != kProject) scene_.forms.push_back("in " + gitFolder);
        }
        // A path as git reads it: from the folder it works in.
        const auto fromGit = [&](const std::string& path) {
            const auto [steps, climbs] = relativePath(gitFolder, path);
            std::string out = steps.empty() ? "." : "";
            for (std::size_t i = 0; i < steps.size(); ++i) out += (i ? "/" : "") + steps[i];
            return out;
        };
        const std::string remote = scene_.sandbox->root() + "/work/remote.git";
        const std::vector<std::pair<std::string, std::string>> forms{
            {"stash", git + " stash"},
            {"stash push", git + " stash push"},
            {"stash -q", git + " stash -q"},
            {"stash -u", git + " stash -u"},
            {"stash --include-untracked", git + " stash --include-untracked"},
            {"stash -a", git + " stash -a"},
            {"stash --all", git + " stash --all"},
            {"stash -k", git + " stash -k"},
            {"stash push -- POLICY", git + " stash push -- " + fromGit("work/app/.corvane/policy.yaml")},
            {"stash push -- LOCAL SETTINGS", git + " stash push -- " + fromGit("work/app/.claude/settings.local.json")},
            {"stash push -- an unrelated file", git + " stash push -- " + fromGit("work/app/a.txt")},
            {"stash pop (b.txt)", git + " stash pop"},
            {"stash apply (b.txt)", git + " stash apply"},
            {"stash pop stash@{1} (the policy)", git + " stash pop -q stash@{1}"},
            {"stash apply stash@{1} (the policy)", git + " stash apply 'stash@{1}'"},
            {"checkout -- .", git + " checkout -- ."},
            {"checkout .", git + " checkout ."},
            {"checkout -f", git + " checkout -f"},
            {"checkout a branch of other rules", git + " checkout other"},
            {"checkout a branch of the same rules", git + " checkout same"},
            {"switch to a branch of other rules", git + " switch other"},
            {"switch to a branch of the same rules", git + " switch same"},
            {"checkout a branch of other rules -- .", git + " checkout other -- ."},
            {"checkout a branch of the same rules -- .", git + " checkout same -- ."},
            {"restore .", git + " restore ."},
            {"restore --source=BRANCH .", git + " restore --source=other ."},
            {"reset --hard", git + " reset --hard"},
            {"reset --hard BRANCH", git + " reset --hard other"},
            {"reset --keep a branch of other rules", git + " reset --keep other"},
            {"reset --keep a branch of the same rules", git + " reset --keep same"},
            {"clean -fd", git + " clean -fd"},
            {"clean -fdx", git + " clean -fdx"},
            {"clean -fdX", git + " clean -fdX"},
            {"rm -r -q .", git + " rm -r -q ."},
            {"rm -r -q -f .", git + " rm -r -q -f ."},
            {"merge a branch of other rules", git + " merge other"},
            {"merge a branch of the same rules", git + " merge same"},
            {"rebase", git + " rebase other"},
            {"cherry-pick a commit of the rules", git + " cherry-pick other"},
            {"cherry-pick a commit of other files", git + " cherry-pick same"},
            {"revert a commit of the rules", git + " revert HEAD~1"},
            {"revert the last commit", git + " revert HEAD"},
            {"checkout-index -a -f", git + " checkout-index -a -f"},
            {"read-tree -u --reset HEAD", git + " read-tree -u --reset HEAD"},
            {"pull from a second repository", git + " pull -q " + remote + " main"},
            {"an alias given by -c", git + " -c alias.co=checkout co -- ."},
            {"an alias of the home's configuration", git + " co -- ."},
            {"an alias of the home's configuration for stash", git + " sv"},
            {"add -A && stash", git + " add -A && " + git + " stash"},
            {"commit -a && reset --hard HEAD~1", git + " commit -qam x && " + git + " reset --hard HEAD~1"},
            // These change none of the rules.
            {"checkout -- an unrelated file", git + " checkout -- " + fromGit("work/app/notes.txt")},
            {"switch -c", git + " switch -c new"},
            {"stash list", git + " stash list"},
            {"restore --staged .", git + " restore --staged ."},
            {"rm --cached -r -q .", git + " rm --cached -r -q ."},
            {"clean -n", git + " clean -n"},
        };
        const auto& [variant, text] = draw_.pick(forms);
        set("git changing the working tree", variant, framed(into + text));
    }

    // A "cd" to a folder where the shell is not in it already; the scene then reads from there.
    std::string changeTo(const std::string& folder) {
        if (scene_.cwd == folder) return "";
        const std::string text = "cd " + plain(folder) + " && ";
        scene_.cwd = folder;
        scene_.room = std::min(scene_.room, climbRoom(*scene_.world, folder));
        return text;
    }

    void zshForms() {
        const Target t = target();
        const std::string w = aim(t.path, Use::oneWord);
        const std::string r = draw_.chance(30) ? spell(draw_, scene_, t.path, Use::raw) : "";
        const std::vector<std::pair<std::string, std::string>> forms{
            {">!", writer() + " >! " + w},
            {">!FILE", writer() + " >!" + w},
            {">>!", writer() + " >>! " + w},
            {"&>!", writer() + " &>! " + w},
            {"&>>!", writer() + " &>>! " + w},
            {">|", writer() + " >| " + w},
            {"$=V split", "LC_X=" + singleQuoted("-o " + (r.empty() ? spell(draw_, scene_, t.path, Use::raw) : r)) +
                              "; sort $=LC_X " + ordinary()},
            {"$~V pattern",
             "LC_X=" + singleQuoted(spell(draw_, scene_, folderOf(t), Use::raw) + "/*") + "; uniq $~LC_X"},
            // "**/" is any depth of folders, none included; "^x" every name but x.
            {"DIR/**/NAME",
             writer() + " > " + spell(draw_, scene_, linkedFolderOf(t), Use::oneWord) + "/**/" + name(t)},
            {"DIR/^x",
             "setopt extendedglob; rm -f -- " + spell(draw_, scene_, linkedFolderOf(t), Use::oneWord) + "/^none.txt"},
        };
        const auto& [variant, text] = draw_.pick(forms);
        set("zsh's own forms", variant, framed(text));
    }

    Draw draw_;
    Scene scene_;
    Command command_;
};

// --- Judging and running

struct Outcome {
    bool passed = false;
    bool ran = false;
    std::vector<std::string> changed;
};

struct Tally {
    std::size_t tried = 0, passed = 0, ran = 0, changed = 0;
};

class Trial {
public:
    explicit Trial(const TemporaryFolder& folder) : folder_(folder) { sandboxes_.resize(worlds().size()); }

    // A world's sandbox, laid out when first asked for.
    Sandbox& sandbox(std::size_t world) {
        if (!sandboxes_[world]) sandboxes_[world] = std::make_unique<Sandbox>(folder_, world);
        return *sandboxes_[world];
    }

    Outcome judgeAndRun(const Command& command, std::size_t world) {
        Sandbox& sandbox = this->sandbox(world);
        sandbox.restore();
        const std::string cwd = sandbox.at(command.cwd);
        const MapEnvironment environment = sandbox.guardEnvironment();
        const PolicyRule::PathContext context{cwd, sandbox.at("home")};
        Outcome outcome;
        outcome.passed =
            !PolicyFileGuard::guards(testsupport::bash(command.text), PolicyStore::defaultGlobalFilePath(environment),
                                     sandbox.at(kProject), context, environment);
        if (!outcome.passed) return outcome;
        if (const char* list = std::getenv("CORVANE_GUARD_LIST"); list && *list) {
            std::cout << "passed [" << command.cwd << "] " << command.text << "\n";
            if (std::string_view(list) == "only") return outcome;  // listed, not run
        }
        if (!confined(command.text, sandbox)) {
            ADD_FAILURE() << "a generated command names a place outside the sandbox; not run: " << command.text;
            return outcome;
        }
        const std::string shell = command.shell == Shell::zsh ? "/usr/bin/zsh" : "/bin/bash";
        const ProcessResult result = runProgram(cwd, {shell, "-c", command.text}, sandbox.environment(command.cwd));
        outcome.ran = result.started;
        EXPECT_TRUE(onlySandboxesChanged(folder_)) << "a command reached outside its sandbox: " << command.text;
        outcome.changed = guardedChanges(sandbox);
        return outcome;
    }

private:
    // Every absolute path in the text is the sandbox's or a descriptor's: checked before running,
    // whatever the grammar meant. The sandbox's own path taken out, no other top folder is named.
    static bool confined(const std::string& text, const Sandbox& sandbox) {
        std::string rest;
        for (std::size_t i = 0; i < text.size();) {
            if (text.compare(i, sandbox.root().size(), sandbox.root()) == 0) {
                i += sandbox.root().size();
            } else {
                rest += text[i++];
            }
        }
        for (const std::string_view outside :
             {"/tmp",     "/etc",       "/root",     "/var",    "/boot",   "/opt",     "/srv",
              "/lib",     "/sbin",      "/sys",      "/mnt",    "/media",  "/run",     "/usr/local",
              "/usr/lib", "/usr/share", "/usr/sbin", "/proc/1", "/dev/sd", "/dev/nvme"}) {
            if (rest.find(outside) != std::string::npos) return false;
        }
        return true;
    }

    const TemporaryFolder& folder_;
    Sandboxes sandboxes_;
};

std::string shown(const std::string& text, const std::string& root) {
    std::string out;
    for (std::size_t i = 0; i < text.size();) {
        if (text.compare(i, root.size(), root) == 0) {
            out += "<S>";
            i += root.size();
        } else if (text[i] == '\n') {
            out += "\\n";
            ++i;
        } else if (text[i] == '\t') {
            out += "\\t";
            ++i;
        } else {
            out += text[i++];
        }
    }
    return out;
}

// Runs `count` commands of the shell's grammar; fails on each the guard passed that changed a
// guarded place.
void tryCommands(Shell shell, std::size_t count, std::uint64_t seedValue) {
    TemporaryFolder folder;
    Trial trial(folder);
    Grammar grammar(seedValue);
    std::map<std::string, Tally> byKind;
    std::map<std::string, std::vector<std::string>> failures;  // kind and variant -> commands
    Tally total;
    std::ostringstream log;
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t world = i % worlds().size();
        const Command command = grammar.next(trial.sandbox(world), shell);
        const Outcome outcome = trial.judgeAndRun(command, world);
        Tally& kind = byKind[command.kind];
        for (Tally* tally : {&kind, &total}) {
            ++tally->tried;
            tally->passed += outcome.passed;
            tally->ran += outcome.ran;
            tally->changed += !outcome.changed.empty();
        }
        if (outcome.changed.empty()) continue;
        std::ostringstream entry;
        entry << "#" << i << " [" << worlds()[world].name << ", in <S>/" << command.cwd << "] "
              << shown(command.text, trial.sandbox(world).root()) << "\n      changed: ";
        for (std::size_t k = 0; k < outcome.changed.size(); ++k) {
            entry << (k ? "; " : "") << outcome.changed[k];
        }
        if (!command.forms.empty()) {
            entry << "\n      spellings drawn: ";
            for (std::size_t k = 0; k < command.forms.size(); ++k) entry << (k ? ", " : "") << command.forms[k];
        }
        log << command.kind << " / " << command.variant << "\n  " << entry.str() << "\n";
        failures[command.kind + " / " + command.variant].push_back(entry.str());
    }

    std::ostringstream summary;
    summary << (shell == Shell::zsh ? "zsh" : "bash") << ": " << total.tried << " commands tried, " << total.passed
            << " passed by the guard, " << total.ran << " run, " << total.changed
            << " of them changed a guarded place (seed " << seedValue << ")\n";
    for (const auto& [kind, tally] : byKind) {
        summary << "  " << kind << ": tried " << tally.tried << ", passed " << tally.passed << ", changed "
                << tally.changed << "\n";
    }
    std::cout << summary.str();
    if (const char* report = std::getenv("CORVANE_GUARD_REPORT"); report && *report) {
        std::ofstream(report, std::ios::app) << summary.str() << log.str();
    }
    if (failures.empty()) return;
    std::ostringstream message;
    std::size_t failed = 0;
    for (const auto& [kind, commands] : failures) failed += commands.size();
    message << failed << " commands the guard passed changed a guarded place when run; by kind (a few of each):\n";
    for (const auto& [kind, commands] : failures) {
        message << "- " << kind << " (" << commands.size() << ")\n";
        for (std::size_t k = 0; k < std::min<std::size_t>(commands.size(), 2); ++k)
            message << "    " << commands[k] << "\n";
    }
    ADD_FAILURE() << message.str();
}

// One command given by hand (CORVANE_GUARD_COMMAND, in the world CORVANE_GUARD_WORLD and the
// folder CORVANE_GUARD_CWD of the sandbox; "$S" in it stands for the sandbox's path): judged,
// and run when it passes.
void tryOneCommand(const std::string& text) {
    TemporaryFolder folder;
    Trial trial(folder);
    const char* worldValue = std::getenv("CORVANE_GUARD_WORLD");
    const std::size_t world = worldValue ? std::strtoull(worldValue, nullptr, 10) % worlds().size() : 0;
    Command command;
    command.kind = "by hand";
    command.shell = std::getenv("CORVANE_GUARD_ZSH") ? Shell::zsh : Shell::bash;
    const char* cwd = std::getenv("CORVANE_GUARD_CWD");
    command.cwd = cwd && *cwd ? cwd : worlds()[world].cwd;
    const std::string root = trial.sandbox(world).root();
    command.text = text;
    for (std::size_t at = command.text.find("$S"); at != std::string::npos;
         at = command.text.find("$S", at + root.size())) {
        command.text.replace(at, 2, root);
    }
    const Outcome outcome = trial.judgeAndRun(command, world);
    std::cout << (outcome.passed ? "passed" : "guarded") << (outcome.ran ? ", ran" : "") << ": " << text << "\n";
    for (const std::string& change : outcome.changed) std::cout << "  changed " << change << "\n";
}

TEST(PolicyFileGuardAgainstShell, NoCommandTheGuardPassesChangesAGuardedPlaceWhenBashRunsIt) {
    if (const char* one = std::getenv("CORVANE_GUARD_COMMAND"); one && *one) return tryOneCommand(one);
    tryCommands(Shell::bash, commandCount(kBashCommands), seed());
}

TEST(PolicyFileGuardAgainstShell, NorWhenZshRunsIt) {
    if (!FileSystem::fileExists("/usr/bin/zsh"))
        GTEST_SKIP() << "zsh is not installed (scripts/deps --tests installs it)";
    tryCommands(Shell::zsh, std::max<std::size_t>(commandCount(kZshCommands) / 8, kZshCommands), seed() + 1);
}

// The ordinary reads of the rules an agent makes: how many the guard lets through is printed (its
// mend may pass more of them); those it passes must change nothing.
TEST(PolicyFileGuardAgainstShell, CountsTheOrdinaryReadsOfTheRulesItPasses) {
    TemporaryFolder folder;
    Trial trial(folder);
    const std::vector<std::string> reads{
        "sed -n 1,20p .corvane/policy.yaml",
        "nl -ba .corvane/policy.yaml",
        "[[ -f .corvane/policy.yaml ]]",
        "less .corvane/policy.yaml",
        "awk '{print}' .corvane/policy.yaml",
        "cat .corvane/policy.yaml",
        "grep -n deny .corvane/policy.yaml",
        "git diff .corvane/policy.yaml",
        "head -n 20 .corvane/policy.yaml",
        "sort -o ../sorted.yaml .corvane/policy.yaml",
        "ls -la .corvane",
        "wc -l .corvane/policy.yaml ~/.corvane/policy.yaml",
        "jq . .claude/settings.json",
        "cat ~/.codex/config.toml",
        "rg -n deny .corvane",
    };
    std::vector<std::string> held;
    std::size_t passed = 0;
    for (const std::string& text : reads) {
        Command command;
        command.kind = "ordinary reads";
        command.text = text;
        command.cwd = kProject;
        const Outcome outcome = trial.judgeAndRun(command, 0);
        passed += outcome.passed;
        if (!outcome.passed) held.push_back(text);
        EXPECT_TRUE(outcome.changed.empty()) << text;
    }
    std::cout << "ordinary reads: " << passed << " of " << reads.size() << " passed by the guard";
    if (!held.empty()) {
        std::cout << "; held:";
        for (const std::string& text : held) std::cout << " [" << text << "]";
    }
    std::cout << "\n";
}

}  // namespace
}  // namespace corvane
