#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/ptrace.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "Foundation/Bytes.h"
#include "Foundation/FileSystem.h"
#include "Foundation/Json.h"
#include "Foundation/SystemError.h"
#include "Foundation/TemporaryFile.h"
#include "Installers/ClaudeHookInstaller.h"
#include "Installers/ClaudeSettingsFile.h"
#include "Installers/ClaudeStatusLineInstaller.h"
#include "Installers/ConfigFileWriter.h"
#include "Installers/ConfigFiles.h"
#include "Support/ManualClock.h"
#include "Support/MemoryFileInterface.h"
#include "Support/ObservedFileInterface.h"
#include "Support/TemporaryFolder.h"

namespace corvane {
namespace {

using testsupport::MemoryFileInterface;
using testsupport::modeOf;
using testsupport::stampOf;
using testsupport::temporaryFilesIn;
using testsupport::TemporaryHome;
using Operation = MemoryFileInterface::Operation;

// A real program run under ptrace, so a test can hold it at a chosen point of its work and
// let another writer go meanwhile: races are shown in one fixed order, not by timing.
class HeldProgram {
public:
    // `output`, when named, is the file its standard output goes to.
    HeldProgram(const std::string& program, const std::vector<std::string>& arguments,
                const std::vector<std::string>& environment, const std::string& output = "") {
        // Everything the child needs is made before fork: after it, only exec-safe calls.
        std::vector<std::string> words = {program};
        words.insert(words.end(), arguments.begin(), arguments.end());
        std::vector<char*> argv, envp;
        for (auto& word : words) argv.push_back(word.data());
        argv.push_back(nullptr);
        std::vector<std::string> variables = environment;
        for (auto& variable : variables) envp.push_back(variable.data());
        envp.push_back(nullptr);
        const int quiet = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
        const int out = output.empty() ? quiet : ::open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);

        pid_ = ::fork();
        if (pid_ == 0) {
            ::dup2(out, STDOUT_FILENO);
            ::dup2(quiet, STDERR_FILENO);
            if (::ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0) ::_exit(125);
            ::raise(SIGSTOP);
            ::execve(argv[0], argv.data(), envp.data());
            ::_exit(126);
        }
        ::close(quiet);
        if (out != quiet) ::close(out);
        int status = 0;
        if (pid_ < 0 || ::waitpid(pid_, &status, 0) != pid_ || !WIFSTOPPED(status)) {
            pid_ = -1;  // tracing is not permitted here
            return;
        }
        started_ = true;
        ::ptrace(PTRACE_SETOPTIONS, pid_, nullptr, PTRACE_O_TRACESYSGOOD | PTRACE_O_EXITKILL);
    }
    ~HeldProgram() {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    HeldProgram(const HeldProgram&) = delete;
    HeldProgram& operator=(const HeldProgram&) = delete;

    bool started() const { return started_; }

    // Whether it is held at a call that sleeps: it pauses.
    bool isPausing() const {
        const std::optional<std::string> call = FileSystem::readFile("/proc/" + std::to_string(pid_) + "/syscall");
        if (!call) return false;
        const std::string number = call->substr(0, call->find(' '));
        return number == std::to_string(SYS_nanosleep) || number == std::to_string(SYS_clock_nanosleep);
    }

    // Lets the program go one system call at a time until `reached` holds, and holds it there;
    // false when it ended first.
    bool runUntil(const std::function<bool()>& reached) {
        while (pid_ > 0) {
            if (::ptrace(PTRACE_SYSCALL, pid_, nullptr, reinterpret_cast<void*>(static_cast<long>(signal_))) != 0)
                return false;
            signal_ = 0;
            int status = 0;
            if (::waitpid(pid_, &status, 0) != pid_) return false;
            if (WIFEXITED(status) || WIFSIGNALED(status)) {
                exitStatus_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
                pid_ = -1;
                return false;
            }
            const int stop = WSTOPSIG(status);
            if (stop == (SIGTRAP | 0x80)) {
                if (reached()) return true;
            } else if (stop != SIGTRAP) {
                signal_ = stop;  // a real signal: deliver it on
            }
        }
        return false;
    }
    // Lets the program run to its end; its exit status.
    int finish() {
        runUntil([] { return false; });
        return exitStatus_;
    }

private:
    pid_t pid_ = -1;
    bool started_ = false;
    int signal_ = 0;
    int exitStatus_ = -1;
};

std::vector<std::string> setupEnvironment(const TemporaryHome& home) {
    // The leak checker stops the world with ptrace, which a traced program cannot do.
    return {"PATH=/usr/bin:/bin", "HOME=" + home.folder.path(), "ASAN_OPTIONS=detect_leaks=0"};
}

void makeLink(const std::string& destination, const std::string& link) {
    ASSERT_EQ(::symlink(destination.c_str(), link.c_str()), 0) << link;
}

TEST(ConfigFileWriterTest, CreatesMissingFoldersAndAPrivateFileWithoutBackup) {
    TemporaryFolder folder;
    const std::string path = folder.file("home/.claude/settings.json");

    ConfigFileWriter::replace(path, "{}");

    EXPECT_EQ(folder.read(path), "{}");
    EXPECT_EQ(testsupport::modeOf(path), 0600);
    EXPECT_EQ(testsupport::modeOf(folder.file("home/.claude")), 0700);
    EXPECT_FALSE(folder.exists(path + ".corvane.bak"));
    EXPECT_TRUE(temporaryFilesIn(folder.file("home/.claude")).empty());
}

TEST(ConfigFileWriterTest, KeepsTheModeAndBacksUpThePreviousContentsPrivately) {
    TemporaryFolder folder;
    const std::string path = folder.write("settings.json", "{\"model\": \"opus\"}");
    ::chmod(path.c_str(), 0644);

    ConfigFileWriter::replace(path, "{\"model\": \"sonnet\"}");

    EXPECT_EQ(folder.read(path), "{\"model\": \"sonnet\"}");
    EXPECT_EQ(modeOf(path), 0644);
    EXPECT_EQ(folder.read("settings.json.corvane.bak"), "{\"model\": \"opus\"}");
    EXPECT_EQ(modeOf(folder.file("settings.json.corvane.bak")), 0600);
}

TEST(ConfigFileWriterTest, TheBackupKeepsTheContentsFromBeforeTheFirstRewrite) {
    TemporaryFolder folder;
    const std::string path = folder.write("config.toml", "first\n");

    ConfigFileWriter::replace(path, "second\n");
    ConfigFileWriter::replace(path, "third\n");

    EXPECT_EQ(folder.read(path), "third\n");
    EXPECT_EQ(folder.read("config.toml.corvane.bak"), "first\n");
}

// A clock that reads `seconds` after the file last changed.
ManualClock secondsAfterChange(const std::string& path, double seconds) {
    const std::optional<Date> changed = FileInterface::real().changeTime(path);
    EXPECT_TRUE(changed.has_value()) << path;
    return ManualClock(changed.value_or(Date{}).addingSeconds(seconds));
}

TEST(ConfigFileWriterTest, AnEmptyFileIsBackedUpAsAnEmptyFile) {
    TemporaryFolder folder;
    const std::string path = folder.write("config.toml", "");
    int pauses = 0;

    // Empty for longer than a writer pauses between emptying a file and writing it.
    ConfigFileWriter::replace(
        path, "model = \"o3\"\n", FileInterface::real(), [&] { ++pauses; }, {}, secondsAfterChange(path, 2));

    EXPECT_EQ(pauses, 0);
    ASSERT_TRUE(folder.exists("config.toml.corvane.bak"));
    EXPECT_EQ(folder.read("config.toml.corvane.bak"), "");
}

TEST(ConfigFileWriterTest, ALinkAtTheBackupPlaceIsReplacedAndItsTargetNotWritten) {
    TemporaryFolder folder;
    const std::string path = folder.write("settings.json", "old");
    const std::string elsewhere = folder.write("elsewhere.txt", "untouched");
    makeLink(elsewhere, folder.file("settings.json.corvane.bak"));

    ConfigFileWriter::replace(path, "new");

    EXPECT_FALSE(FileSystem::isSymbolicLink(folder.file("settings.json.corvane.bak")));
    EXPECT_EQ(folder.read("settings.json.corvane.bak"), "old");
    EXPECT_EQ(folder.read(elsewhere), "untouched");
}

TEST(ConfigFileWriterTest, ARelativeLinkToAMissingFileCreatesTheFileAtTheLinksTarget) {
    TemporaryFolder folder;
    FileSystem::createDirectories(folder.file("dotfiles/claude"));
    FileSystem::createDirectories(folder.file("home/.claude"));
    const std::string link = folder.file("home/.claude/settings.json");
    makeLink("../../dotfiles/claude/settings.json", link);

    ConfigFileWriter::replace(link, "{}");

    EXPECT_TRUE(FileSystem::isSymbolicLink(link));
    EXPECT_EQ(folder.read("dotfiles/claude/settings.json"), "{}");
    EXPECT_FALSE(folder.exists("home/.claude/settings.json.corvane.bak"));
    EXPECT_FALSE(folder.exists("dotfiles/claude/settings.json.corvane.bak"));
}

TEST(ConfigFileWriterTest, ALinkToAnExistingFileRewritesTheTargetAndBacksUpBesideTheLink) {
    TemporaryFolder folder;
    const std::string target = folder.write("dotfiles/settings.json", "old");
    ::chmod(target.c_str(), 0640);
    FileSystem::createDirectories(folder.file("home/.claude"));
    const std::string link = folder.file("home/.claude/settings.json");
    makeLink(target, link);

    ConfigFileWriter::replace(link, "new");

    EXPECT_TRUE(FileSystem::isSymbolicLink(link));
    EXPECT_EQ(FileSystem::readSymbolicLink(link), target);
    EXPECT_EQ(folder.read(target), "new");
    EXPECT_EQ(modeOf(target), 0640);
    EXPECT_EQ(folder.read("home/.claude/settings.json.corvane.bak"), "old");
    EXPECT_FALSE(folder.exists("dotfiles/settings.json.corvane.bak"));
    EXPECT_TRUE(temporaryFilesIn(folder.file("dotfiles")).empty());
}

// link0 -> link1 -> ... -> link(n-1) -> missing
std::string linkChain(const TemporaryFolder& folder, int count) {
    for (int i = 0; i < count; ++i) {
        const std::string next = i + 1 < count ? "link" + std::to_string(i + 1) : "missing.json";
        EXPECT_EQ(::symlink(next.c_str(), folder.file("link" + std::to_string(i)).c_str()), 0);
    }
    return folder.file("link0");
}

TEST(ConfigFileWriterTest, AChainOf31LinksToAMissingFileResolves) {
    TemporaryFolder folder;
    const std::string start = linkChain(folder, 31);

    EXPECT_EQ(ConfigFileWriter::realFile(start), folder.file("missing.json"));
    ConfigFileWriter::replace(start, "{}");
    EXPECT_EQ(folder.read("missing.json"), "{}");
}

TEST(ConfigFileWriterTest, AChainOf32LinksFailsWithEloopAndWritesNothing) {
    TemporaryFolder folder;
    const std::string start = linkChain(folder, 32);

    try {
        ConfigFileWriter::replace(start, "{}");
        FAIL() << "expected ELOOP";
    } catch (const SystemError& error) {
        EXPECT_EQ(error.code, ELOOP);
        EXPECT_NE(std::string(error.what()).find(start), std::string::npos) << error.what();
    }
    EXPECT_FALSE(folder.exists("missing.json"));
    EXPECT_TRUE(temporaryFilesIn(folder.path()).empty());
}

TEST(ConfigFileWriterTest, KeepsSetGroupIdAndStickyBits) {
    for (mode_t mode : {mode_t{02644}, mode_t{01644}, mode_t{0664}}) {
        SCOPED_TRACE(mode);
        TemporaryFolder folder;
        const std::string path = folder.write("config.toml", "a\n");
        ASSERT_EQ(::chmod(path.c_str(), mode), 0);
        if (modeOf(path) != mode) GTEST_SKIP() << "this file system does not keep the bits";

        ConfigFileWriter::replace(path, "b\n");

        EXPECT_EQ(modeOf(path), mode);
    }
}

TEST(ConfigFileWriterTest, AFailedSwapLeavesNoTemporaryFileAndTheTargetAsItWas) {
    TemporaryFolder folder;
    // A folder that is not empty cannot be replaced by a file.
    folder.write("settings.json/keep", "kept");

    EXPECT_THROW(ConfigFileWriter::replace(folder.file("settings.json"), "{}"), SystemError);

    EXPECT_EQ(folder.read("settings.json/keep"), "kept");
    EXPECT_TRUE(temporaryFilesIn(folder.path()).empty());
    EXPECT_FALSE(folder.exists("settings.json.corvane.bak"));
}

TEST(ConfigFileWriterTest, AFolderThatCannotBeCreatedFailsWithTheSystemsError) {
    TemporaryFolder folder;
    folder.write("home/.claude", "a file where the folder should be");

    try {
        ConfigFileWriter::replace(folder.file("home/.claude/settings.json"), "{}");
        FAIL() << "expected a failure";
    } catch (const SystemError& error) {
        EXPECT_EQ(error.code, ENOTDIR);
    }
    EXPECT_EQ(folder.read("home/.claude"), "a file where the folder should be");
}

constexpr const char* kFolder = "/home/ada/.claude";
constexpr const char* kSettings = "/home/ada/.claude/settings.json";

// Files kept in memory, which fail where a test says, holding a settings file with mode 0644 in
// the user's ".claude" folder.
MemoryFileInterface settingsInMemory() {
    MemoryFileInterface files;
    files.addFile(kSettings, "{\"model\": \"opus\"}", 0644);
    return files;
}

// The names of temporary files in the settings folder.
std::vector<std::string> temporaryNames(const MemoryFileInterface& files) {
    return testsupport::temporaryNamesAmong(files.listFolder(kFolder), kFolder);
}

int replaceError(MemoryFileInterface& files, const std::string& path) {
    try {
        ConfigFileWriter::replace(path, "{\"model\": \"sonnet\"}", files);
    } catch (const SystemError& error) {
        return error.code;
    }
    ADD_FAILURE() << "the rewrite did not fail";
    return 0;
}

TEST(ConfigFileWriterTest, AReadOnlyFolderFailsWithoutTouchingTheFile) {
    MemoryFileInterface files = settingsInMemory();
    const auto before = files.entries();
    files.makeReadOnly(kFolder, EACCES);
    EXPECT_EQ(replaceError(files, kSettings), EACCES);
    EXPECT_EQ(files.entries(), before);
}

TEST(ConfigFileWriterTest, ATemporaryFileThatCannotBeWrittenLeavesTheFileAndNothingElse) {
    MemoryFileInterface files = settingsInMemory();
    struct Case {
        const char* name;
        void (*arrange)(MemoryFileInterface&);
        int error;
    };
    const Case cases[] = {
        {"no space to create it", [](MemoryFileInterface& f) { f.failInside(Operation::create, kFolder, ENOSPC); },
         ENOSPC},
        {"the disk fills while it is written",
         [](MemoryFileInterface& f) { f.cutWritesShortInside(kFolder, 7, ENOSPC); }, ENOSPC},
        {"an I/O error", [](MemoryFileInterface& f) { f.cutWritesShortInside(kFolder, 0, EIO); }, EIO},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        files.clearFailures();
        const auto before = files.entries();
        c.arrange(files);
        EXPECT_EQ(replaceError(files, kSettings), c.error);
        EXPECT_EQ(files.entries(), before);
    }
}

TEST(ConfigFileWriterTest, AFailedSwapRemovesTheTemporaryFileAndTheBackupItMade) {
    MemoryFileInterface files = settingsInMemory();
    for (const bool hadBackup : {false, true}) {
        SCOPED_TRACE(hadBackup ? "with an earlier backup" : "without a backup");
        if (hadBackup) files.addFile(std::string(kSettings) + ".corvane.bak", "{}", 0600);
        const auto before = files.entries();
        // The swap is an exchange of the two names where the file system can, a rename where not.
        files.failAt(Operation::exchange, kSettings, EIO);
        files.failAt(Operation::rename, kSettings, EIO);
        EXPECT_EQ(replaceError(files, kSettings), EIO);
        EXPECT_EQ(files.entries(), before);
        files.clearFailures();
    }
}

TEST(ConfigFileWriterTest, ABackupCutShortIsNotLeftHalfWritten) {
    MemoryFileInterface files = settingsInMemory();
    const std::string backup = std::string(kSettings) + ".corvane.bak";
    files.cutWriteShort(backup, 4, ENOSPC);

    ConfigFileWriter::replace(kSettings, "{}", files);

    EXPECT_EQ(files.readFile(kSettings), "{}");
    EXPECT_EQ(files.fileMode(kSettings), mode_t{0644});
    EXPECT_FALSE(files.fileExists(backup));
    EXPECT_EQ(files.listFolder(kFolder), std::vector<std::string>{"settings.json"});
}

TEST(ConfigFileWriterTest, AFolderThatCannotBeCreatedFailsAndWritesNothing) {
    MemoryFileInterface files = settingsInMemory();
    const auto before = files.entries();
    files.failAt(Operation::createFolder, "/home/ada/.codex", EACCES);
    EXPECT_EQ(replaceError(files, "/home/ada/.codex/config.toml"), EACCES);
    EXPECT_EQ(files.entries(), before);
}

TEST(ConfigFileWriterTest, AWriteThatFailsInFoldersItMadeTakesThemAwayAgain) {
    struct Case {
        const char* name;
        void (*arrange)(MemoryFileInterface&);
        int error;
    };
    // The agent's folder and one above it are made for the file; the file cannot be written.
    const Case cases[] = {
        {"nothing can be created in it, its note neither",
         [](MemoryFileInterface& f) { f.failInside(Operation::create, "/home/ada/cfg/claude", ENOSPC); }, ENOSPC},
        {"the disk fills while the file is written, its note made",
         [](MemoryFileInterface& f) { f.cutWriteShort("/home/ada/cfg/claude/settings.json", 4, ENOSPC); }, ENOSPC},
        {"the agent's folder cannot be made in the one made above it",
         [](MemoryFileInterface& f) { f.failAt(Operation::createFolder, "/home/ada/cfg/claude", ENOSPC); }, ENOSPC},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MemoryFileInterface files;
        files.addFolder("/home/ada");
        const auto before = files.entries();
        c.arrange(files);
        EXPECT_EQ(replaceError(files, "/home/ada/cfg/claude/settings.json"), c.error);
        EXPECT_EQ(files.entries(), before);
    }
}

TEST(ConfigFileWriterTest, CreatePrivateFileRefusesAnythingAlreadyThere) {
    TemporaryFolder folder;
    const std::string target = folder.write("target", "kept");
    makeLink(target, folder.file("link"));

    EXPECT_THROW(ConfigFileWriter::createPrivateFile(folder.file("link"), "x"), SystemError);
    EXPECT_EQ(folder.read(target), "kept");

    ConfigFileWriter::createPrivateFile(folder.file("new"), "contents");
    EXPECT_EQ(folder.read("new"), "contents");
    EXPECT_EQ(modeOf(folder.file("new")), 0600);
}

// Two set-up runs at once. The first is held just after its new settings file took the old
// one's place; the second either runs to its end there, or goes on until it has its own new
// file ready (it has read the file and its mode by then) and writes after the first finished.
TEST(ConfigFileWriterTest, OverlappingSetupRunsKeepTheFilesModeAndTheOriginalBackup) {
    for (const bool secondWaitsAfterReading : {false, true}) {
        SCOPED_TRACE(secondWaitsAfterReading ? "the second writes last" : "the second ends first");
        TemporaryHome home;
        const std::string original =
            "{\"model\": \"opus\", \"statusLine\": {\"type\": \"command\", \"command\": \"~/bin/line.sh\"}}";
        const std::string settings = home.folder.write(".claude/settings.json", original);
        ASSERT_EQ(::chmod(settings.c_str(), 0644), 0);
        const auto before = stampOf(settings).inode;
        const std::vector<std::string> install = {"install", "--agent", "claude-code"};

        HeldProgram first(CORVANE_SETUP_PROGRAM, install, setupEnvironment(home));
        if (!first.started()) GTEST_SKIP() << "programs cannot be traced here";
        ASSERT_TRUE(first.runUntil([&] { return stampOf(settings).inode != before; }));
        HeldProgram second(CORVANE_SETUP_PROGRAM, install, setupEnvironment(home));
        if (secondWaitsAfterReading) {
            ASSERT_TRUE(second.runUntil([&] { return !temporaryFilesIn(home.path(".claude")).empty(); }));
            EXPECT_EQ(first.finish(), 0);
            EXPECT_EQ(second.finish(), 0);
        } else {
            EXPECT_EQ(second.finish(), 0);
            EXPECT_EQ(first.finish(), 0);
        }

        EXPECT_EQ(modeOf(settings), 0644);
        EXPECT_EQ(home.folder.read(settings + ".corvane.bak"), original);
        EXPECT_TRUE(temporaryFilesIn(home.path(".claude")).empty());
        const nlohmann::json written = Json::parse(home.folder.read(settings));
        EXPECT_EQ(written["model"], "opus");
        for (std::string_view event : ClaudeHookInstaller::events) {
            SCOPED_TRACE(event);
            const nlohmann::json& groups = written["hooks"][std::string(event)];
            ASSERT_TRUE(groups.is_array());
            EXPECT_EQ(groups.size(), 1u);
            EXPECT_TRUE(ClaudeHookInstaller::isManaged(groups[0]));
        }
        const std::string line = written["statusLine"]["command"];
        EXPECT_EQ(ClaudeStatusLineInstaller::chainArgument(line), Base64::encode(std::string_view("~/bin/line.sh")));
    }
}

// An edit that appends to what it is given, counting how often it runs.
struct AppendingEdit {
    std::optional<std::string> operator()(const std::optional<std::string>& current) {
        ++runs;
        return current.value_or("") + "+ours";
    }
    int runs = 0;
};

TEST(ConfigFileWriterTest, AFileWithNoBytesIsReadAgainAMomentLater) {
    for (const bool writtenMeanwhile : {true, false}) {
        SCOPED_TRACE(writtenMeanwhile ? "written meanwhile" : "still empty");
        MemoryFileInterface files;
        files.setTime(Date::fromSeconds(1000));
        files.addFile(kSettings, "", 0644);
        AppendingEdit edit;
        int pauses = 0;

        ConfigFileWriter::update(
            kSettings, std::ref(edit), files,
            [&] {
                if (++pauses == 1 && writtenMeanwhile) files.addFile(kSettings, "theirs", 0644);
            },
            {}, ManualClock(Date::fromSeconds(1000.5)));

        // The pauses while it is waited for, and the one after the write, to look at it again.
        EXPECT_EQ(pauses, (writtenMeanwhile ? 1 : ConfigFileWriter::kQuietPauses) + 1);
        EXPECT_EQ(edit.runs, 1);
        EXPECT_EQ(files.readFile(kSettings), writtenMeanwhile ? "theirs+ours" : "+ours");
        EXPECT_EQ(files.readFile(std::string(kSettings) + ".corvane.bak"), writtenMeanwhile ? "theirs" : "");
    }
}

TEST(ConfigFileWriterTest, AFileChangedBeforeTheSwapIsReadAndEditedAgain) {
    struct Case {
        const char* name;
        bool existsAtFirst;
        int changes;  // how often another program rewrites the file just before the swap
    };
    const Case cases[] = {
        {"rewritten once", true, 1},
        {"made once", false, 1},
        {"rewritten every time", true, ConfigFileWriter::kMaxAttempts},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MemoryFileInterface memory;
        if (c.existsAtFirst) memory.addFile(kSettings, "first", 0644);
        memory.addFolder(kFolder, 0700);
        int changes = 0;
        testsupport::ObservedFileInterface files(memory, [&](std::string_view operation, const std::string& path) {
            // The last look before the swap reads the file once the new file and the backup are made.
            if (operation == "status" && path == kSettings && changes < c.changes && !temporaryNames(memory).empty())
                memory.addFile(kSettings, "theirs " + std::to_string(++changes), 0644);
        });
        AppendingEdit edit;
        int pauses = 0;
        const auto update = [&] { ConfigFileWriter::update(kSettings, std::ref(edit), files, [&] { ++pauses; }); };

        if (c.changes < ConfigFileWriter::kMaxAttempts) {
            update();
            EXPECT_EQ(memory.readFile(kSettings), "theirs 1+ours");
            // The backup holds what the new file replaced, never what another program replaced.
            EXPECT_EQ(memory.readFile(std::string(kSettings) + ".corvane.bak"), "theirs 1");
        } else {
            try {
                update();
                ADD_FAILURE() << "the rewrite did not give up";
            } catch (const ConfigurationError& error) {
                EXPECT_STREQ(error.what(),
                             "/home/ada/.claude/settings.json: another program kept changing it while "
                             "it was being rewritten, so it is left as it is");
            }
            EXPECT_EQ(memory.readFile(kSettings), "theirs " + std::to_string(c.changes));
            EXPECT_EQ(memory.listFolder(kFolder), std::vector<std::string>{"settings.json"});
        }
        const bool written = c.changes < ConfigFileWriter::kMaxAttempts;
        EXPECT_EQ(edit.runs, c.changes + (written ? 1 : 0));
        // One pause before each attempt after the first, and one after the write, to look again.
        EXPECT_EQ(pauses, edit.runs - 1 + (written ? 1 : 0));
        EXPECT_EQ(memory.fileMode(kSettings), mode_t{0644});
    }
}

// Whether the real file system here can swap two names in one step.
bool canExchangeFiles(const TemporaryFolder& folder) {
    const std::string a = folder.write("probe-a", "a"), b = folder.write("probe-b", "b");
    try {
        FileInterface::real().exchangeFiles(a, b);
    } catch (const SystemError& error) {
        if (FileInterface::cannotExchange(error.code)) return false;
        throw;
    }
    ::unlink(a.c_str());
    ::unlink(b.c_str());
    return true;
}

// Another program writes the file between the writer's last look at it and the swap: its bytes
// must stay, with the edit made on them.
TEST(ConfigFileWriterTest, AWriteLandingJustBeforeTheSwapStaysAndIsEdited) {
    struct Case {
        const char* name;
        bool existsAtFirst;
        bool renamedOver;  // the other program renames a new file over it, or writes it in place
    };
    const Case cases[] = {
        {"written in place", true, false},
        {"renamed over", true, true},
        {"made where there was none", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TemporaryFolder folder;
        if (c.existsAtFirst && !canExchangeFiles(folder)) GTEST_SKIP() << "this file system cannot swap two names";
        const std::string path = folder.file("config.toml");
        if (c.existsAtFirst) folder.write("config.toml", "first");
        bool written = false;
        testsupport::ObservedFileInterface files(
            FileInterface::real(), [&](std::string_view operation, const std::string& on) {
                const bool swap = operation == "exchangeFiles" || operation == "renameFile" || operation == "linkFile";
                if (written || !swap || !TemporaryFile::isPathFor(on, path)) return;
                written = true;
                if (c.renamedOver) {
                    folder.write("theirs", "theirs");
                    ASSERT_EQ(::rename(folder.file("theirs").c_str(), path.c_str()), 0);
                } else {
                    folder.write("config.toml", "theirs");
                }
            });
        AppendingEdit edit;
        ConfigFileWriter::update(path, std::ref(edit), files, [] {});

        EXPECT_TRUE(written);
        EXPECT_EQ(folder.read(path), "theirs+ours");
        EXPECT_EQ(edit.runs, 2);
        EXPECT_EQ(folder.read(path + ".corvane.bak"), "theirs");
        EXPECT_TRUE(temporaryFilesIn(folder.path()).empty());
    }
}

// With the file system unable to swap two names, the new file is renamed into place, as before.
TEST(ConfigFileWriterTest, AFileSystemThatCannotSwapNamesGetsTheFileRenamedIntoPlace) {
    MemoryFileInterface files;
    files.addFile(kSettings, "first", 0644);
    files.failAt(Operation::exchange, kSettings, EINVAL);
    AppendingEdit edit;
    ConfigFileWriter::update(kSettings, std::ref(edit), files, [] {});
    EXPECT_EQ(files.readFile(kSettings), "first+ours");
    EXPECT_EQ(files.fileMode(kSettings), mode_t{0644});
    EXPECT_TRUE(temporaryNames(files).empty());
}

// Another program that read the file before the swap writes its own copy back a moment after
// (Codex does, when it records its trust in a hook): the edit is made again on what it wrote.
TEST(ConfigFileWriterTest, AnOlderCopyWrittenBackAMomentAfterTheSwapIsEditedAgain) {
    for (const int writesBack : {1, ConfigFileWriter::kMaxAttempts}) {
        SCOPED_TRACE(testing::Message() << "written back " << writesBack << " times");
        TemporaryFolder folder;
        const std::string path = folder.write("config.toml", "first");
        int pauses = 0, wroteBack = 0;
        const auto pause = [&] {
            ++pauses;
            if (wroteBack < writesBack && folder.read(path).ends_with("+ours"))
                folder.write("config.toml", "first, trusted " + std::to_string(++wroteBack));
        };
        AppendingEdit edit;
        if (writesBack < ConfigFileWriter::kMaxAttempts) {
            ConfigFileWriter::update(path, std::ref(edit), FileInterface::real(), pause);
            EXPECT_EQ(folder.read(path), "first, trusted 1+ours");
            // The first try, the look that found the change gone, the second try, and the look
            // that found it there.
            EXPECT_EQ(edit.runs, 3);
            EXPECT_EQ(pauses, 2);
        } else {
            try {
                ConfigFileWriter::update(path, std::ref(edit), FileInterface::real(), pause);
                ADD_FAILURE() << "the rewrite did not give up";
            } catch (const ConfigurationError& error) {
                EXPECT_EQ(std::string(error.what()),
                          path +
                              ": another program kept writing its own copy of it back over the change (an agent "
                              "that is running may do so); close it and run this again");
            }
            EXPECT_EQ(folder.read(path), "first, trusted " + std::to_string(writesBack));
        }
        // A file that stays as it was written is left at that, and is not edited again.
        EXPECT_EQ(folder.read(path + ".corvane.bak"), "first");
        EXPECT_TRUE(temporaryFilesIn(folder.path()).empty());
    }
}

// A key another program adds in the pause after the write leaves the change in place: what the
// installers tell is of the change they wrote, not of the look that found it still there.
TEST(ConfigFileWriterTest, WhatTheInstallersTellIsOfTheChangeTheyWrote) {
    const std::string tool = "/home/ada/.corvane/bin/corvane-hook";
    TemporaryFolder folder;
    const std::string path = folder.file(".claude/settings.json");
    // Adds a key to the settings in the first pause after each write, a new value each time.
    bool added = false;
    int turns = 0;
    const auto addingAKey = [&] {
        if (added) return;
        nlohmann::json settings = Json::parse(folder.read(path));
        settings["env"] = {{"EDITOR", "vi"}, {"TURN", std::to_string(++turns)}};
        folder.write(".claude/settings.json", settings.dump(2));
        added = true;
    };
    const auto writeSettings = [&](const nlohmann::json& settings) {
        folder.write(".claude/settings.json", settings.dump(2));
        added = false;
    };
    const auto read = [&] { return Json::parse(folder.read(path)); };
    ClaudeHookInstaller hooks(path, MapEnvironment{}, FileInterface::real(), addingAKey);
    ClaudeStatusLineInstaller statusLine(path, MapEnvironment{}, FileInterface::real(), addingAKey);

    nlohmann::json older = nlohmann::json::object();
    for (std::string_view event : ClaudeHookInstaller::events)
        if (event != "Notification")
            older[std::string(event)] =
                nlohmann::json::array({ClaudeHookInstaller::entry(event, ClaudeHookInstaller::invocation(tool))});
    writeSettings({{"hooks", older}});
    EXPECT_EQ(hooks.upgrade(), std::vector<std::string>{"Notification"});
    EXPECT_EQ(read()["hooks"].size(), ClaudeHookInstaller::events.size());
    EXPECT_TRUE(added);

    writeSettings({{"statusLine", {{"type", "command"}, {"command", "~/line.sh"}}}});
    statusLine.install(tool);
    added = false;
    EXPECT_TRUE(statusLine.uninstall());
    EXPECT_EQ(read()["statusLine"]["command"], "~/line.sh");
    EXPECT_EQ(read()["env"]["EDITOR"], "vi");

    // Settings the install made hold a key of another program's now: they stay.
    ASSERT_EQ(::unlink(path.c_str()), 0);
    ASSERT_EQ(::unlink((path + ".corvane.bak").c_str()), 0);
    statusLine.install(tool);
    added = false;
    statusLine.uninstall();
    EXPECT_EQ(read(), nlohmann::json({{"env", {{"EDITOR", "vi"}, {"TURN", std::to_string(turns)}}}}));
}

TEST(ConfigFileWriterTest, SettingsReadHalfWrittenAreReadAgainOnceTheyChanged) {
    MemoryFileInterface memory;
    memory.addFile(kSettings, "{\"model\": \"so", 0644);
    bool read = false, finished = false;
    testsupport::ObservedFileInterface files(memory, [&](std::string_view operation, const std::string& path) {
        if (read && !finished) {
            memory.addFile(kSettings, "{\"model\": \"sonnet\"}", 0644);
            finished = true;
        }
        read = read || (operation == "readFileRange" && path == kSettings);
    });

    ClaudeStatusLineInstaller(kSettings, MapEnvironment{}, files, [] {}).install("/home/ada/corvane-hook");

    const nlohmann::json written = Json::parse(*memory.readFile(kSettings));
    EXPECT_EQ(written.at("model"), "sonnet");
    EXPECT_TRUE(written.contains("statusLine"));

    // Bytes that stay as they are were not caught half-written: they are refused as they were.
    memory.addFile(kSettings, "{\"model\": \"so", 0644);
    EXPECT_THROW(ClaudeStatusLineInstaller(kSettings, MapEnvironment{}, memory, [] {}).install("/x/corvane-hook"),
                 ConfigurationError);
    EXPECT_EQ(memory.readFile(kSettings), "{\"model\": \"so");
}

// Another program rewriting a file the way an editor or a shell's `>` does: it opens the file,
// truncating it, and writes its new bytes into that same file a moment later.
class TruncatingRewrite {
public:
    TruncatingRewrite(std::string path, std::string contents)
        : path_(std::move(path)), contents_(std::move(contents)) {}
    ~TruncatingRewrite() {
        if (descriptor_ >= 0) ::close(descriptor_);
    }
    TruncatingRewrite(const TruncatingRewrite&) = delete;
    TruncatingRewrite& operator=(const TruncatingRewrite&) = delete;

    void truncate() {
        descriptor_ = ::open(path_.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
        ASSERT_GE(descriptor_, 0) << path_;
    }
    void finish() {
        ASSERT_EQ(::write(descriptor_, contents_.data(), contents_.size()), static_cast<ssize_t>(contents_.size()));
        ::close(descriptor_);
        descriptor_ = -1;
    }
    bool isWriting() const { return descriptor_ >= 0; }

private:
    std::string path_;
    std::string contents_;
    int descriptor_ = -1;
};

// A step of the installer's work: reading the file, making its new file, or any step.
enum class Step { reading, makingTheNewFile, next };

// When the other program truncates the file and when its bytes land, each at the first such step
// of the installer (its bytes no sooner than the step after the truncation).
struct Staging {
    const char* name;
    Step truncatedAt;
    Step writtenAt;
};

constexpr Staging kStagings[] = {
    // The installer reads no bytes; the other program's land just after.
    {"truncated as it is read", Step::reading, Step::next},
    // The installer reads no bytes, twice; the other program's land once its new file is there.
    {"truncated as it is read and written late", Step::reading, Step::makingTheNewFile},
    // The installer has read it whole; it changes under it before the swap.
    {"truncated after it was read", Step::makingTheNewFile, Step::next},
};

// The real file system, with the other program rewriting the file as staged.
testsupport::ObservedFileInterface rewrittenMeanwhile(TruncatingRewrite& other, const std::string& path,
                                                      const Staging& staging) {
    return testsupport::ObservedFileInterface(
        FileInterface::real(),
        [&other, path, staging, truncated = false](std::string_view operation, const std::string& on) mutable {
            const auto at = [&](Step step) {
                switch (step) {
                    case Step::reading: return operation == "readFileRange" && on == path;
                    case Step::makingTheNewFile:
                        return operation == "createFileExclusively" && TemporaryFile::isPathFor(on, path);
                    case Step::next: return true;
                }
                return false;
            };
            if (other.isWriting()) {
                if (at(staging.writtenAt)) other.finish();
            } else if (!truncated && at(staging.truncatedAt)) {
                other.truncate();
                truncated = true;
            }
        });
}

TEST(ConfigFileWriterTest, InstallAndUninstallDuringAnotherProgramsRewriteKeepWhatItWrote) {
    const std::string tool = "/home/ada/.corvane/bin/corvane-hook";
    const nlohmann::json line = {{"type", "command"}, {"command", "'" + tool + "' --statusline"}};
    nlohmann::json installedHooks = nlohmann::json::object();
    for (std::string_view event : ClaudeHookInstaller::events)
        installedHooks[std::string(event)] =
            nlohmann::json::array({ClaudeHookInstaller::entry(event, ClaudeHookInstaller::invocation(tool))});

    struct Case {
        const char* name;
        nlohmann::json extra;  // what the file holds beside the user's settings before the change
        std::function<void(const std::string&, FileInterface&)> change;
        std::function<void(const nlohmann::json&)> check;
    };
    const Case cases[] = {
        {"installing the hooks", nlohmann::json::object(),
         [&](const std::string& path, FileInterface& files) {
             ClaudeHookInstaller(path, MapEnvironment{}, files, [] {}).install(tool);
         },
         [](const nlohmann::json& written) {
             EXPECT_EQ(written.at("hooks").size(), ClaudeHookInstaller::events.size());
         }},
        {"removing the hooks",
         {{"hooks", installedHooks}},
         [&](const std::string& path, FileInterface& files) {
             ClaudeHookInstaller(path, MapEnvironment{}, files, [] {}).uninstall();
         },
         [](const nlohmann::json& written) { EXPECT_FALSE(written.contains("hooks")); }},
        {"installing the status line", nlohmann::json::object(),
         [&](const std::string& path, FileInterface& files) {
             ClaudeStatusLineInstaller(path, MapEnvironment{}, files, [] {}).install(tool);
         },
         [](const nlohmann::json& written) {
             EXPECT_TRUE(
                 ClaudeStatusLineInstaller::isOurCommand(written.at("statusLine").at("command").get<std::string>()));
         }},
        {"removing the status line",
         {{"statusLine", line}},
         [&](const std::string& path, FileInterface& files) {
             ClaudeStatusLineInstaller(path, MapEnvironment{}, files, [] {}).uninstall();
         },
         [](const nlohmann::json& written) { EXPECT_FALSE(written.contains("statusLine")); }},
    };
    for (const Case& c : cases) {
        for (const Staging& staging : kStagings) {
            SCOPED_TRACE(std::string(c.name) + ", " + staging.name);
            TemporaryFolder folder;
            nlohmann::json before = c.extra, theirs = c.extra;
            before["model"] = "opus";
            theirs["model"] = "sonnet";
            theirs["env"] = {{"EDITOR", "vi"}};
            const std::string path = folder.write(".claude/settings.json", before.dump(2));
            ASSERT_EQ(::chmod(path.c_str(), 0644), 0);
            TruncatingRewrite other(path, theirs.dump(2));
            auto files = rewrittenMeanwhile(other, path, staging);

            c.change(path, files);

            if (other.isWriting()) {
                // Only an installer that had nothing to write made no step after its second look
                // at the file: the other program's bytes land after it ended, and stay as they are.
                EXPECT_EQ(staging.writtenAt, Step::makingTheNewFile) << "the installer took no second look";
                other.finish();
                EXPECT_EQ(folder.read(path), theirs.dump(2));
                EXPECT_FALSE(folder.exists(path + ".corvane.bak"));
                continue;
            }
            const nlohmann::json written = Json::parse(folder.read(path));
            EXPECT_EQ(written.value("model", ""), "sonnet");
            EXPECT_EQ(written.value("env", nlohmann::json()), theirs["env"]);
            c.check(written);
            EXPECT_EQ(modeOf(path), 0644);
            // The backup holds the settings as they were just before the change, never no bytes;
            // settings that already held entries of the system's are no backup of the user's.
            if (ClaudeSettingsFile::holdsCorvaneEntries(theirs))
                EXPECT_FALSE(folder.exists(path + ".corvane.bak"));
            else
                EXPECT_EQ(folder.read(path + ".corvane.bak"), theirs.dump(2));
            EXPECT_TRUE(temporaryFilesIn(folder.file(".claude")).empty());
        }
    }
}

// Another program empties the file, pauses, and writes it (an editor, a shell's `>`): the file
// read while it is empty is waited for as long as it stays as it is for less than a second, and
// never taken for the user's own empty file, nor backed up with no bytes, when it held some.
TEST(ConfigFileWriterTest, AFileAnotherProgramEmptiedIsWaitedForUntilItIsWritten) {
    struct Case {
        const char* name;
        double changedSecondsAgo;           // when the update starts, by the writer's clock
        int writtenAtPause;                 // the pause at which the other program's bytes land; 0: never
        bool emptiedAfterRead;              // emptied only once the update read the user's bytes
        int expectedPauses;                 // while it is waited for, and one after the write
        std::string expected;               // the file afterwards
        std::optional<std::string> backup;  // the backup afterwards
    };
    const int quiet = ConfigFileWriter::kQuietPauses;
    const std::vector<Case> cases = {
        {"written 400 ms after it was emptied", 0.05, 4, false, 4 + 1, "theirs+ours", "theirs"},
        {"written just before it would have been taken for empty", 0.05, quiet, false, quiet + 1, "theirs+ours",
         "theirs"},
        {"left empty", 0.05, 0, false, quiet + 1, "+ours", ""},
        {"empty for longer than a second", 2, 0, false, 0 + 1, "+ours", ""},
        {"emptied after it was read, and left empty", -1, 0, true, 1 + quiet + 1, "+ours", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TemporaryFolder folder;
        const std::string path = folder.write("settings.json", "user");
        TruncatingRewrite other(path, "theirs");
        if (!c.emptiedAfterRead) other.truncate();
        // Read at the start, the clock stands where the case says, whenever the file is emptied.
        ManualClock clock = secondsAfterChange(path, c.changedSecondsAgo < 0 ? -5 : c.changedSecondsAgo);
        testsupport::ObservedFileInterface files(
            FileInterface::real(), [&](std::string_view operation, const std::string& on) {
                if (c.emptiedAfterRead && !other.isWriting() && operation == "createFileExclusively" &&
                    TemporaryFile::isPathFor(on, path) && folder.read(path) == "user")
                    other.truncate();
            });
        AppendingEdit edit;
        int pauses = 0;

        ConfigFileWriter::update(
            path, std::ref(edit), files,
            [&] {
                if (++pauses == c.writtenAtPause) other.finish();
            },
            {}, clock);

        EXPECT_EQ(pauses, c.expectedPauses);
        EXPECT_EQ(folder.read(path), c.expected);
        if (c.backup)
            EXPECT_EQ(folder.read(path + ".corvane.bak"), *c.backup);
        else
            EXPECT_FALSE(folder.exists(path + ".corvane.bak"));
        EXPECT_TRUE(temporaryFilesIn(folder.path()).empty());
    }
}

// One that keeps the file empty, changing it again and again, is waited for only so long: the
// file is left as it is, and the error says why.
TEST(ConfigFileWriterTest, AFileKeptEmptyAndChangingIsLeftAsItIs) {
    TemporaryFolder folder;
    const std::string path = folder.write("config.toml", "");
    ManualClock clock = secondsAfterChange(path, 0.05);
    AppendingEdit edit;
    int pauses = 0;
    const auto emptyAgain = [&] {
        ++pauses;
        FileSystem::writeFileAtomically(path, "", 0644);  // another empty file every time
    };

    try {
        ConfigFileWriter::update(path, std::ref(edit), FileInterface::real(), emptyAgain, {}, clock);
        ADD_FAILURE() << "the rewrite did not give up";
    } catch (const ConfigurationError& error) {
        EXPECT_EQ(std::string(error.what()), path +
                                                 ": another program emptied it moments ago and kept changing it "
                                                 "without writing anything into it, so it is left as it is");
    }
    EXPECT_EQ(pauses, ConfigFileWriter::kMostPauses);
    EXPECT_EQ(edit.runs, 0);
    EXPECT_EQ(folder.read(path), "");
    EXPECT_EQ(FileSystem::listFolder(folder.path()), std::vector<std::string>{"config.toml"});

    // Waiting alone, as uninstall does before it looks what is there, gives up the same way.
    EXPECT_THROW(ConfigFileWriter::waitWhileBeingWritten(path, FileInterface::real(), emptyAgain, clock),
                 ConfigurationError);
}

// The backup holds the user's file as it was before the latest install into it: user's own
// contents (none of the system's entries in them) that differ from it replace it, the system's
// own never do, nor do no bytes; a rewrite that does not happen gives the backup back.
TEST(ConfigFileWriterTest, TheBackupHoldsTheUsersFileFromBeforeTheLatestInstall) {
    MemoryFileInterface files;
    const std::string backup = std::string(kSettings) + ".corvane.bak";
    const auto isUsersOwn = [](std::string_view contents) { return contents.find("ours") == std::string_view::npos; };
    const auto install = [&] {
        ConfigFileWriter::update(
            kSettings, [](const std::optional<std::string>& current) { return current.value_or("") + "+ours"; }, files,
            [] {}, isUsersOwn);
    };

    files.addFile(kSettings, "first", 0644);
    install();
    EXPECT_EQ(files.readFile(backup), "first");
    install();  // over its own entries: the backup stays
    EXPECT_EQ(files.readFile(backup), "first");

    files.addFile(kSettings, "edited", 0644);  // uninstalled, then edited by the user
    install();
    EXPECT_EQ(files.readFile(kSettings), "edited+ours");
    EXPECT_EQ(files.readFile(backup), "edited");

    files.addFile(kSettings, "", 0644);  // emptied long ago
    install();
    EXPECT_EQ(files.readFile(backup), "edited");

    files.addFile(kSettings, "again", 0644);
    const auto before = files.readFile(backup);
    files.failAt(Operation::exchange, kSettings, EIO);
    EXPECT_THROW(install(), SystemError);
    EXPECT_EQ(files.readFile(backup), before);
    EXPECT_EQ(files.readFile(kSettings), "again");

    // Without a way to tell the user's own contents, a backup once made is kept.
    files.clearFailures();
    ConfigFileWriter::replace(kSettings, "other", files, [] {});
    EXPECT_EQ(files.readFile(backup), before);
}

// Another program writes the file the moment after the removal read it: the write is kept.
TEST(ConfigFileWriterTest, AFileWrittenJustBeforeItsRemovalStays) {
    struct Case {
        const char* name;
        std::function<void(const std::string&)> write;  // none: nothing is written
        bool removed;
    };
    const std::vector<Case> cases = {
        {"nothing written", nullptr, true},
        {"written in place",
         [](const std::string& path) {
             TruncatingRewrite other(path, "{\"model\": \"theirs\"}");
             other.truncate();
             other.finish();
         },
         false},
        {"replaced by a new file",
         [](const std::string& path) { FileSystem::writeFileAtomically(path, "{\"model\": \"theirs\"}", 0600); },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TemporaryFolder folder;
        const std::string path = folder.write("settings.json", "{}");
        bool read = false, written = false;
        testsupport::ObservedFileInterface files(FileInterface::real(),
                                                 [&](std::string_view operation, const std::string& on) {
                                                     if (read && !written && c.write) {
                                                         written = true;
                                                         c.write(path);
                                                     }
                                                     read = read || (operation == "readFileRange" && on == path);
                                                 });

        EXPECT_EQ(ConfigFileWriter::removeIfCreatedEmpty(path, "{}", files), c.removed);

        if (c.removed) {
            EXPECT_FALSE(folder.exists(path));
        } else {
            EXPECT_TRUE(written);
            EXPECT_EQ(folder.read(path), "{\"model\": \"theirs\"}");
        }
        std::vector<std::string> expected;
        if (!c.removed) expected.push_back("settings.json");
        EXPECT_EQ(FileSystem::listFolder(folder.path()), expected) << "nothing is left aside";
    }
}

// Uninstall while another program has emptied Claude Code's settings to write them again: it
// waits for the write and takes the hooks out of it, rather than find nothing to remove.
TEST(ConfigFileWriterTest, UninstallWaitsForSettingsAnotherProgramIsWriting) {
    TemporaryHome home;
    const std::string settings = home.folder.write(".claude/settings.json", "{\"model\": \"opus\"}");
    {
        HeldProgram install(CORVANE_SETUP_PROGRAM, {"install"}, setupEnvironment(home));
        if (!install.started()) GTEST_SKIP() << "programs cannot be traced here";
        ASSERT_EQ(install.finish(), 0);
    }
    const std::string installed = home.folder.read(settings);
    const mode_t mode = modeOf(settings);
    TruncatingRewrite other(settings, installed);
    other.truncate();
    const std::string output = home.path("uninstall.txt");
    HeldProgram uninstall(CORVANE_SETUP_PROGRAM, {"uninstall"}, setupEnvironment(home), output);
    ASSERT_TRUE(uninstall.started());

    // Until it pauses, the file changed a moment before each of its steps, however slowly it starts.
    ASSERT_TRUE(uninstall.runUntil([&] { return uninstall.isPausing() || ::chmod(settings.c_str(), mode) != 0; }));
    other.finish();
    EXPECT_EQ(uninstall.finish(), 0);

    const std::string said = home.folder.read(output);
    EXPECT_TRUE(said.starts_with("Removed Claude Code managed hooks from " + settings + "\n")) << said;
    EXPECT_EQ(Json::parse(home.folder.read(settings)), nlohmann::json({{"model", "opus"}}));
}

// Lets a held program go until it begins its `count`-th pause (its wait before it looks at a file
// again) and holds it there; false when it ended first.
bool runUntilPause(HeldProgram& program, int count) {
    int pauses = 0;
    bool pausing = false;
    return program.runUntil([&] {
        const bool now = program.isPausing();
        const bool began = now && !pausing;
        pausing = now;
        return began && ++pauses == count;
    });
}

// What a set-up run's Claude Code settings hold: its hooks for every event and its status line,
// both running `tool`, or otherwise.
struct ClaudeInstall {
    bool hooks = false;
    bool statusLine = false;
};

ClaudeInstall claudeInstallOf(const std::string& settingsText, const std::string& tool) {
    const nlohmann::json settings = Json::parse(settingsText);
    ClaudeInstall found;
    const std::string invocation = ClaudeHookInstaller::invocation(tool);
    found.hooks = settings.contains("hooks");
    for (std::string_view event : ClaudeHookInstaller::events) {
        const nlohmann::json groups =
            settings.value("hooks", nlohmann::json::object()).value(std::string(event), nlohmann::json::array());
        found.hooks = found.hooks && std::any_of(groups.begin(), groups.end(), [&](const nlohmann::json& group) {
                          return ClaudeHookInstaller::isManaged(group) &&
                                 group["hooks"][0].value("command", "").starts_with(invocation + " --event ");
                      });
    }
    const std::string line = settings.value("statusLine", nlohmann::json::object()).value("command", "");
    found.statusLine = ClaudeStatusLineInstaller::isOurCommand(line) && line.starts_with("'" + tool + "' --statusline");
    return found;
}

// Another program (Claude Code itself, saving settings it read before) writes its older copy
// of the settings back while install pauses, at each of its pauses in turn: install ends with
// the hooks and the status line both in the file, or fails; it never says "Installed" over
// settings without the hooks.
TEST(ConfigFileWriterTest, AnOlderCopyWrittenBackWhileInstallRunsNeverLeavesHalfAnInstall) {
    const std::string original = "{\n  \"model\": \"opus\"\n}\n";
    int interleaved = 0;
    for (int pause = 1;; ++pause) {
        SCOPED_TRACE(testing::Message() << "written back at pause " << pause);
        TemporaryHome home;
        const std::string settings = home.folder.write(".claude/settings.json", original);
        const std::string output = home.path("install.txt");
        HeldProgram install(CORVANE_SETUP_PROGRAM, {"install"}, setupEnvironment(home), output);
        if (!install.started()) GTEST_SKIP() << "programs cannot be traced here";
        if (!runUntilPause(install, pause)) break;
        ++interleaved;
        TruncatingRewrite other(settings, original);
        other.truncate();
        other.finish();
        const int status = install.finish();

        const ClaudeInstall found = claudeInstallOf(home.folder.read(settings), home.stagedPath());
        if (status == 0) {
            EXPECT_TRUE(home.folder.read(output).starts_with("Installed Claude Code hooks → " + settings + "\n"));
            EXPECT_TRUE(found.hooks) << home.folder.read(settings);
            EXPECT_TRUE(found.statusLine) << home.folder.read(settings);
        } else {
            EXPECT_EQ(status, 1);
            EXPECT_EQ(home.folder.read(output), "");
        }
    }
    EXPECT_GT(interleaved, 0);
}

// Two installs at once, of two users' tools into one settings file: whichever way they
// interleave, the file ends with the hooks and the status line of one of them.
TEST(ConfigFileWriterTest, TwoInstallsAtOnceLeaveTheHooksAndTheStatusLineOfOne) {
    int interleaved = 0;
    for (int pause = 1;; ++pause) {
        SCOPED_TRACE(testing::Message() << "the second runs at the first's pause " << pause);
        TemporaryHome first, second;
        TemporaryFolder shared;
        const std::string settings = shared.write("claude/settings.json", "{\"model\": \"opus\"}");
        const auto environment = [&](const TemporaryHome& home) {
            std::vector<std::string> variables = setupEnvironment(home);
            variables.push_back("CLAUDE_CONFIG_DIR=" + shared.file("claude"));
            return variables;
        };
        HeldProgram held(CORVANE_SETUP_PROGRAM, {"install"}, environment(first));
        if (!held.started()) GTEST_SKIP() << "programs cannot be traced here";
        if (!runUntilPause(held, pause)) break;
        ++interleaved;
        HeldProgram other(CORVANE_SETUP_PROGRAM, {"install"}, environment(second));
        ASSERT_TRUE(other.started());
        EXPECT_EQ(other.finish(), 0);
        held.finish();

        const ClaudeInstall ofFirst = claudeInstallOf(shared.read(settings), first.stagedPath());
        const ClaudeInstall ofSecond = claudeInstallOf(shared.read(settings), second.stagedPath());
        EXPECT_TRUE((ofFirst.hooks && ofFirst.statusLine) || (ofSecond.hooks && ofSecond.statusLine))
            << shared.read(settings);
        EXPECT_FALSE(ofFirst.hooks && ofSecond.statusLine) << "mixed";
        EXPECT_FALSE(ofSecond.hooks && ofFirst.statusLine) << "mixed";
    }
    EXPECT_GT(interleaved, 0);
}

// What of the system's Claude Code's settings hold: any hook group of its, its status line.
ClaudeInstall claudeEntriesOf(const std::string& settingsText) {
    if (settingsText.empty()) return {};
    const nlohmann::json settings = Json::parse(settingsText);
    ClaudeInstall found;
    const nlohmann::json events = settings.value("hooks", nlohmann::json::object());
    for (const auto& [event, groups] : events.items())
        found.hooks = found.hooks || std::any_of(groups.begin(), groups.end(), ClaudeHookInstaller::isManaged);
    found.statusLine = ClaudeStatusLineInstaller::isOurCommand(
        settings.value("statusLine", nlohmann::json::object()).value("command", ""));
    return found;
}

// Uninstall takes Claude Code's hooks and its status line out in one swap of the settings: at
// every system call it makes (wherever it could be killed), the settings hold both or neither,
// and one new file takes the settings' name.
TEST(ConfigFileWriterTest, ClaudeCodeUninstallIsOneSwapThatNeverLeavesHalfOfIt) {
    TemporaryHome home;
    const std::string original =
        "{\n  \"model\": \"opus\",\n  \"statusLine\": {\"type\": \"command\", \"command\": \"starship\"}\n}\n";
    const std::string settings = home.folder.write(".claude/settings.json", original);
    {
        HeldProgram install(CORVANE_SETUP_PROGRAM, {"install"}, setupEnvironment(home));
        if (!install.started()) GTEST_SKIP() << "programs cannot be traced here";
        ASSERT_EQ(install.finish(), 0);
    }
    HeldProgram uninstall(CORVANE_SETUP_PROGRAM, {"uninstall"}, setupEnvironment(home));
    ASSERT_TRUE(uninstall.started());
    std::size_t swaps = 0;
    auto inode = FileInterface::real().fileVersion(settings)->inode;
    std::optional<std::string> half;
    const bool held = uninstall.runUntil([&] {
        if (const std::optional<FileVersion> now = FileInterface::real().fileVersion(settings);
            now && now->inode != inode) {
            ++swaps;
            inode = now->inode;
        }
        const std::string text = FileSystem::readFile(settings).value_or("");
        const ClaudeInstall found = claudeEntriesOf(text);
        if (found.hooks != found.statusLine) half = text;
        return half.has_value();
    });
    EXPECT_FALSE(held) << "a kill here would leave " << *half;
    EXPECT_EQ(uninstall.finish(), 0);
    EXPECT_EQ(swaps, 1u) << "the hooks and the status line go in one swap";
    EXPECT_EQ(home.folder.read(settings), original);
}

// Another install runs while uninstall pauses, at each of its pauses in turn: uninstall ends with
// neither the hooks nor the status line in the settings and says "Removed", or fails over settings
// that hold both; never one without the other.
TEST(ConfigFileWriterTest, AnInstallWhileUninstallPausesNeverLeavesHalfOfEither) {
    int interleaved = 0;
    for (int pause = 1;; ++pause) {
        SCOPED_TRACE(testing::Message() << "installed at the uninstall's pause " << pause);
        TemporaryHome home;
        const std::string settings = home.folder.write(
            ".claude/settings.json", R"({"model": "opus", "statusLine": {"type": "command", "command": "starship"}})");
        {
            HeldProgram install(CORVANE_SETUP_PROGRAM, {"install"}, setupEnvironment(home));
            if (!install.started()) GTEST_SKIP() << "programs cannot be traced here";
            ASSERT_EQ(install.finish(), 0);
        }
        const std::string output = home.path("uninstall.txt");
        HeldProgram uninstall(CORVANE_SETUP_PROGRAM, {"uninstall"}, setupEnvironment(home), output);
        ASSERT_TRUE(uninstall.started());
        if (!runUntilPause(uninstall, pause)) break;
        ++interleaved;
        HeldProgram other(CORVANE_SETUP_PROGRAM, {"install"}, setupEnvironment(home));
        ASSERT_TRUE(other.started());
        EXPECT_EQ(other.finish(), 0);
        const int status = uninstall.finish();

        const ClaudeInstall found = claudeEntriesOf(home.folder.read(settings));
        EXPECT_EQ(found.hooks, found.statusLine) << home.folder.read(settings);
        if (status == 0) {
            EXPECT_TRUE(home.folder.read(output).starts_with("Removed Claude Code managed hooks from " + settings));
            EXPECT_FALSE(found.hooks) << home.folder.read(settings);
        } else {
            EXPECT_EQ(status, 1);
            EXPECT_TRUE(found.hooks && found.statusLine) << home.folder.read(settings);
        }
    }
    EXPECT_GT(interleaved, 0);
}

// Killed at any step, install leaves the backup of the user's file whole or not at all: at
// every system call it makes, a backup that is there holds the user's bytes.
TEST(ConfigFileWriterTest, TheBackupIsNeverThereCutShort) {
    struct Case {
        const char* agent;
        const char* file;
        std::string original;
    };
    const std::vector<Case> cases = {
        {"claude-code", ".claude/settings.json", "{\n  \"model\": \"opus\",\n  \"env\": {\"EDITOR\": \"vi\"}\n}\n"},
        {"codex", ".codex/config.toml", "model = \"o3\"\n\n[tui]\nnotifications = true\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.agent);
        TemporaryHome home;
        const std::string path = home.folder.write(c.file, c.original);
        const std::string backup = path + ".corvane.bak";
        HeldProgram install(CORVANE_SETUP_PROGRAM, {"install", "--agent", c.agent}, setupEnvironment(home));
        if (!install.started()) GTEST_SKIP() << "programs cannot be traced here";
        bool seen = false;
        std::optional<std::string> cutShort;
        const bool held = install.runUntil([&] {
            const std::optional<std::string> bytes = FileSystem::readFile(backup);
            seen = seen || bytes.has_value();
            if (bytes && *bytes != c.original) cutShort = bytes;
            return cutShort.has_value();
        });
        EXPECT_FALSE(held) << "a backup of " << cutShort->size() << " bytes, not " << c.original.size();
        EXPECT_TRUE(seen);
    }
}

// Temporary files a killed run left beside the files a run writes are taken away by the next
// run once they are older than a minute, recognised by the names the writers give them; younger
// ones, which may be another run's at work, and every other name stay.
TEST(ConfigFileWriterTest, ARunTakesAwayTheTemporaryFilesAKilledRunLeft) {
    TemporaryHome home;
    const std::string settings = home.folder.write(".claude/settings.json", "{\"model\": \"opus\"}");
    // A run killed once its new file is made, before it takes the settings' place.
    {
        HeldProgram install(CORVANE_SETUP_PROGRAM, {"install"}, setupEnvironment(home));
        if (!install.started()) GTEST_SKIP() << "programs cannot be traced here";
        ASSERT_TRUE(install.runUntil([&] { return !temporaryFilesIn(home.path(".claude")).empty(); }));
    }
    std::vector<std::string> left = temporaryFilesIn(home.path(".claude"));
    ASSERT_EQ(left.size(), 1u);
    const std::string backupLeft =
        home.folder.write(".claude/" + Path::lastComponent(TemporaryFile::pathBeside(settings + ".corvane.bak")), "{}");
    const std::vector<std::string> others = {".other.json.0123456789abcdef.tmp", ".settings.json.tmp", "notes.tmp",
                                             "settings.json.0123456789abcdef.tmp"};
    for (const std::string& name : others) home.folder.write(".claude/" + name, "theirs");

    const Date now = *FileInterface::real().changeTime(backupLeft);
    const auto update = [&](double secondsLater) {
        ConfigFileWriter::update(
            settings, [](const std::optional<std::string>& current) { return current.value_or("") + " "; },
            FileInterface::real(), [] {}, {}, ManualClock(now.addingSeconds(secondsLater)));
    };
    update(59);
    EXPECT_EQ(temporaryFilesIn(home.path(".claude")).size(), 3u) << "a minute has not passed";
    update(61);
    EXPECT_EQ(temporaryFilesIn(home.path(".claude")), std::vector<std::string>{".other.json.0123456789abcdef.tmp"});
    for (const std::string& name : others) EXPECT_EQ(home.folder.read(".claude/" + name), "theirs") << name;
}

}  // namespace
}  // namespace corvane
