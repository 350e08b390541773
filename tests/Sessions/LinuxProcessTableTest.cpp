/*
 * Tests LinuxProcessTable's reading of a process table against what ps shows. The command test
 * feeds raw argument bytes straight to command. The FakeProcessTable fixture writes stat and
 * cmdline files and device links into a temporary folder and points Folders at it, so lineage,
 * entry, parent and arguments read only what the test wrote. The live tests spawn or fork real
 * children and compare the reading of /proc with a real ps run through ProcessSnapshot::capture.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "Foundation/FileSystem.h"
#include "Sessions/LinuxProcessTable.h"
#include "Support/TemporaryFolder.h"

// environ is passed to posix_spawn so the probe shell gets this process's environment.
extern char** environ;

namespace corvane {
namespace {

using Entry = ProcessSnapshot::Entry;
using namespace std::string_literals;

// The terminal field of "/proc/<pid>/stat": the major number in bits 8-15, the minor number in
// bits 0-7 and 20-31.
std::uint32_t encodedDevice(unsigned major, unsigned minor) {
    // Major 1, minor 3 gives 3 | 256 = 259. Major 136, minor 4000 gives 160 | 34816 | (3840 << 12)
    // = 15763616, which moves minor bits above bit 7 up to bit 20 and beyond.
    return (minor & 0xff) | (major << 8) | ((minor & ~0xffu) << 12);
}

// Each row gives the cmdline bytes, the stat name and whether the process is a zombie. Zero bytes
// between arguments become spaces, so an empty argument leaves a doubled space, and spaces at the
// front are dropped. When nothing is left the result is "?", and with no arguments at all it is
// the name in brackets, plus " <defunct>" for a zombie. Control characters and bytes outside
// printable UTF-8 come out as substitutes while valid UTF-8 stays; the later rows fix how a bad
// byte affects what follows it.
TEST(LinuxProcessTable, TheCommandIsShownAsPsShowsIt) {
    struct Row {
        const char* name;
        std::string arguments;
        std::string processName;
        bool zombie;
        std::string shown;
    };
    const std::vector<Row> rows = {
        {"arguments joined by spaces", "node\0/usr/local/bin/claude\0--resume\0"s, "node", false,
         "node /usr/local/bin/claude --resume"},
        {"empty arguments keep their spaces", "a\0\0b\0"s, "a", false, "a  b"},
        {"leading spaces go, as the snapshot drops them",
         "\0\0\0"
         "2\0"s,
         "sleeper", false, "2"},
        {"a line feed is a space, a last empty argument a space too", "a\0\n\0"s, "a", false, "a  "},
        {"a title rewritten in place keeps its trailing space", "sshd: dev \0\0\0\0"s, "sshd", false, "sshd: dev "},
        {"only empty arguments", "\0\0\0"s, "sleeper", false, "?"},
        {"one empty argument", "\0"s, "sleeper", false, "?"},
        {"no arguments: the name in brackets", "", "kthreadd", false, "[kthreadd]"},
        {"a zombie", "", "corvane-hook", true, "[corvane-hook] <defunct>"},
        {"a name with a parenthesis and a space", "", "a b)c", true, "[a b)c] <defunct>"},
        {"control characters in a name", "", "x\ty\xe9z", true, "[x?y?z] <defunct>"},
        {"control characters",
         "a\tb\x01"
         "c\x7f\xc3\xa9\0"s,
         "a", false, "a?b?c?\xc3\xa9"},
        {"valid UTF-8 stays", "\xe2\x80\x8bzw\0\xef\xbf\xbd\0\xf0\x9f\x98\x80\0\xe3\x81\x82\0\xcc\x81\0"s, "x", false,
         "\xe2\x80\x8bzw \xef\xbf\xbd \xf0\x9f\x98\x80 \xe3\x81\x82 \xcc\x81"},
        {"a byte that starts no character", "\xe9\xc3\xa9\0"s, "x", false, "?\xc3\xa9"},
        {"a sequence cut by a space", "\xe9\0x\0\xc3\xa9\0"s, "x", false, "? x \xc3\xa9"},
        {"a cut sequence that swallows the next lead byte", "\xe9\0\xc3\xa9\0"s, "x", false, "? ??"},
        {"an overlong form", "\xe0\x80\x80\0\xc3\xa9\0"s, "x", false, "??? \xc3\xa9"},
        {"a surrogate", "\xed\xa0\x80\0"s, "x", false, "???"},
        {"unprintable characters", "\xc2\x85\0\xe2\x80\xa8\0\xef\xbf\xbe\0\xf4\x90\x80\x80\0\xc3\xa9\0"s, "x", false,
         "? ? ? ? \xc3\xa9"},
        {"from a byte that begins nothing, the rest plainly",
         "\x80\0a\x7f"
         "b\xc3\xa9\x01\0"s,
         "x", false, "? a.b??."},
        {"a lead byte of an old long form", "\xf8\x88\x80\x80\x80\0\xc3\xa9\0"s, "x", false, "????? ??"},
        {"the whole case",
         "sl\teep\nx\0\0"
         "2\0caf\xe9\0\xc3\xa9t\xc3\xa9\0\x7f\xc2\x85\0\0\0"s,
         "sleeper", false, "sl?eep x  2 caf? ??t?? .??"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(LinuxProcessTable::command(row.arguments, row.processName, row.zombie), row.shown);
    }
}

// A process table of the test's own making, with device files that link to real ones.
class FakeProcessTable : public ::testing::Test {
protected:
    TemporaryFolder folder;
    // Folders points the reader at proc and dev under the temporary folder instead of the real
    // roots. It is built from folder, which is declared first and so is constructed first.
    LinuxProcessTable::Folders folders{folder.file("proc"), folder.file("dev")};

    // Creates both roots up front, so each test starts with an empty proc and dev.
    void SetUp() override {
        FileSystem::createDirectories(folders.proc);
        FileSystem::createDirectories(folders.dev);
    }

    // Writes a stat line in the kernel's layout: pid, the name in parentheses, the state, ppid,
    // then process group and session both set to pid, then the terminal field and fixed filler for
    // the rest. The cmdline file holds the argument bytes exactly as given, so tests pass strings
    // with their zero bytes.
    void add(std::int32_t pid, std::int32_t ppid, std::string_view arguments, std::string_view name = "sh",
             char state = 'S', std::uint32_t terminal = 0) {
        // The terminal is written as a signed 32-bit number, as the kernel prints that field, so
        // an encoding with bit 31 set would show as negative.
        const std::string stat = std::to_string(pid) + " (" + std::string(name) + ") " + state + " " +
                                 std::to_string(ppid) + " " + std::to_string(pid) + " " + std::to_string(pid) + " " +
                                 std::to_string(static_cast<std::int32_t>(terminal)) +
                                 " -1 4194560 1004 0 0 0 1 0 0 0 20 0 1 0 4211 8781824 1163\n";
        folder.write("proc/" + std::to_string(pid) + "/stat", stat);
        folder.write("proc/" + std::to_string(pid) + "/cmdline", arguments);
    }

    // A link in the process's folder ("fd/2") or in the device folder to a real file.
    void link(std::string_view relativePath, const std::string& target) {
        const std::string path = folder.file(relativePath);
        // The parent folders are made first because symlink does not create them. A failing
        // symlink stops the test at once and reports the path.
        FileSystem::createDirectories(std::string(path.substr(0, path.rfind('/'))));
        ASSERT_EQ(::symlink(target.c_str(), path.c_str()), 0) << path;
    }

    // True only if path resolves to a character device with exactly this major and minor number.
    static bool isDevice(const std::string& path, unsigned major, unsigned minor) {
        struct stat status {};
        return ::stat(path.c_str(), &status) == 0 && S_ISCHR(status.st_mode) && ::major(status.st_rdev) == major &&
               ::minor(status.st_rdev) == minor;
    }
};

// lineage holds the process itself plus at most the given number of ancestors, stopping before
// process 1. With 8 steps the chain gives 500, 300, 200, 110 and 100; with 2 steps it gives 500,
// 300 and 200; with 0 only 500. tty is empty throughout because every stat was written with
// terminal 0.
TEST_F(FakeProcessTable, TheLineageIsTheProcessAndTheAncestorsTheWalkCanTest) {
    add(1, 0, "/sbin/init\0"s, "init");
    add(100, 1, "sshd: dev@pts/3\0"s, "sshd");
    add(110, 100, "-bash\0"s, "bash");
    add(200, 110, "node\0/usr/local/bin/claude\0"s, "node");
    add(300, 200, "/bin/sh\0-c\0corvane-hook --event Stop\0"s, "sh");
    add(500, 300, "/home/dev/.corvane/bin/corvane-hook\0--event\0Stop\0"s, "corvane-hook");

    const auto all = LinuxProcessTable::lineage(500, 8, folders);
    ASSERT_TRUE(all);
    EXPECT_EQ(all->byPID.size(), 5u);  // never process 1
    EXPECT_EQ(all->entry(500), (Entry{500, 300, std::nullopt, "/home/dev/.corvane/bin/corvane-hook --event Stop"}));
    EXPECT_EQ(all->entry(200), (Entry{200, 110, std::nullopt, "node /usr/local/bin/claude"}));
    EXPECT_EQ(all->entry(100)->command, "sshd: dev@pts/3");

    const auto two = LinuxProcessTable::lineage(500, 2, folders);
    ASSERT_TRUE(two);
    EXPECT_EQ(two->byPID.size(), 3u);
    EXPECT_TRUE(two->entry(200));
    EXPECT_FALSE(two->entry(110));

    const auto none = LinuxProcessTable::lineage(500, 0, folders);
    ASSERT_TRUE(none);
    EXPECT_EQ(none->byPID.size(), 1u);
}

// Each case rewrites process 300's files. parent must read the fourth stat field, and arguments
// must split cmdline at zero bytes, keeping empty arguments and a last argument with no closing
// zero, and giving an empty list for an empty file.
TEST_F(FakeProcessTable, AProcessTellsItsParentAndItsArguments) {
    using Arguments = std::vector<std::string>;
    struct Case {
        const char* name;
        std::string cmdline;
        std::optional<Arguments> arguments;
    };
    const std::vector<Case> cases = {
        {"a shell running a command", "/bin/sh\0-c\0corvane-hook --event Stop\0"s,
         Arguments{"/bin/sh", "-c", "corvane-hook --event Stop"}},
        {"empty arguments kept", "a\0\0b\0"s, Arguments{"a", "", "b"}},
        {"rewritten in place, without its last zero byte", "sshd: dev"s, Arguments{"sshd: dev"}},
        {"no arguments at all", "", Arguments{}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        add(300, 200, c.cmdline);
        EXPECT_EQ(LinuxProcessTable::parent(300, folders), 200);
        EXPECT_EQ(LinuxProcessTable::arguments(300, folders), c.arguments);
    }
    // A stat line cut off inside the name has no parent to read. A process with no folder at all
    // has neither a parent nor arguments.
    folder.write("proc/301/stat", "301 (sh S 1");
    EXPECT_EQ(LinuxProcessTable::parent(301, folders), std::nullopt);
    EXPECT_EQ(LinuxProcessTable::parent(302, folders), std::nullopt);
    EXPECT_EQ(LinuxProcessTable::arguments(302, folders), std::nullopt);
}

// A walk stops at the first ancestor whose stat cannot be read: an ended parent (200), a folder
// without files (700), or a stat that is itself a folder (900). The processes read so far still
// form the lineage, and byPID yields them in ascending order. So 500's walk gives 300 and 500, and
// 600's gives 110 and 600, stopping before process 1.
TEST_F(FakeProcessTable, AProcessThatCannotBeReadEndsTheWalk) {
    add(110, 1, "-bash\0"s, "bash");
    add(300, 200, "/bin/sh\0"s);  // its parent, 200, has ended
    add(500, 300, "corvane-hook\0"s, "corvane-hook");
    add(600, 110, "corvane-hook\0"s, "corvane-hook");
    FileSystem::createDirectories(folder.file("proc/700"));  // another user's, hidden
    add(800, 700, "corvane-hook\0"s, "corvane-hook");
    // Unreadable as a file, whoever runs the test.
    FileSystem::createDirectories(folder.file("proc/900/stat"));
    add(910, 900, "corvane-hook\0"s, "corvane-hook");

    struct Case {
        std::int32_t pid;
        std::vector<std::int32_t> read;
    };
    for (const Case& c : {Case{500, {300, 500}}, Case{600, {110, 600}}, Case{800, {800}}, Case{910, {910}}}) {
        SCOPED_TRACE(c.pid);
        const auto lineage = LinuxProcessTable::lineage(c.pid, 8, folders);
        ASSERT_TRUE(lineage);
        std::vector<std::int32_t> read;
        for (const auto& [pid, entry] : lineage->byPID) read.push_back(pid);
        EXPECT_EQ(read, c.read);
    }
    // When the starting process itself cannot be read, there is no lineage at all.
    EXPECT_EQ(LinuxProcessTable::lineage(200, 8, folders), std::nullopt);
    EXPECT_EQ(LinuxProcessTable::lineage(900, 8, folders), std::nullopt);
}

// Each line is missing a field, has a state longer than one character, has a non-number where a
// number belongs, or has a name whose parentheses do not pair up. Each one gives no entry.
TEST_F(FakeProcessTable, StatusLinesThatDoNotFitAreNoEntry) {
    const std::vector<std::string> lines = {
        "",
        "42",
        "42 (sh S 1 42 42 0",
        "42 (sh) S",
        "42 (sh) S 1 42 42",
        "42 (sh) SS 1 42 42 0",
        "42 (sh) S x 42 42 0",
        "42 (sh) S 1 42 42 zero",
        "42 sh) S 1 42 42 0",
    };
    for (const std::string& line : lines) {
        SCOPED_TRACE(line);
        folder.write("proc/42/stat", line);
        EXPECT_EQ(LinuxProcessTable::entry(42, folders), std::nullopt);
    }
    // The name runs to the last closing parenthesis, so a name containing parentheses and spaces
    // still parses. With no cmdline file written, the command is the name in brackets.
    folder.write("proc/42/stat", "42 (a (b) c) S 1 42 42 0 -1\n");
    EXPECT_EQ(LinuxProcessTable::entry(42, folders), (Entry{42, 1, std::nullopt, "[a (b) c]"}));
}

// With stat present and cmdline gone, the entry still forms, using the bracketed name as its
// command.
TEST_F(FakeProcessTable, AProcessEndingBetweenItsFilesShowsItsName) {
    add(42, 1, "", "claude", 'S');
    FileSystem::removeFile(folder.file("proc/42/cmdline"));
    EXPECT_EQ(LinuxProcessTable::entry(42, folders), (Entry{42, 1, std::nullopt, "[claude]"}));
}

// Each terminal is named as /bin/ps names it, and only by a file that is that very device: the
// kernel's driver table, the process's standard error, the usual names, the descriptor a shell
// keeps its terminal on; a terminal nothing names is no terminal, as ps shows "?".
TEST_F(FakeProcessTable, TerminalsAreNamedByTheDeviceFilesThatAreThem) {
    // The links in the fake dev point at the real memory devices, so their device numbers are
    // real; without those devices the test cannot run.
    if (!isDevice("/dev/null", 1, 3) || !isDevice("/dev/zero", 1, 5) || !isDevice("/dev/full", 1, 7) ||
        !isDevice("/dev/random", 1, 8) || !isDevice("/dev/urandom", 1, 9))
        GTEST_SKIP() << "needs the memory devices";
    // These are the terminal fields written for the processes, encoded as the kernel does; null,
    // for instance, is 259.
    const std::uint32_t null = encodedDevice(1, 3), zero = encodedDevice(1, 5), full = encodedDevice(1, 7),
                        random = encodedDevice(1, 8), urandom = encodedDevice(1, 9);
    // Each driver line gives a name, a path prefix, a major number, a minor number or range, and a
    // type. The fake line covers 1:3 and 1:4 by prefix plus minor, the pty:slave line names 1:5 as
    // a file inside /dev/fk, and the console line names 1:9 by its path alone. The last line has
    // too few fields. A name counts only if the matching file under the fake dev is that very
    // device, yet it is reported under /dev.
    folder.write("proc/tty/drivers",
                 "/dev/tty             /dev/tty        5       0 system:/dev/tty\n"
                 "fake                 /dev/ttyF       1     3-4 serial\n"
                 "folder               /dev/fk         1       5 pty:slave\n"
                 "console              /dev/cons       1       9 system:console\n"
                 "broken line\n");
    link("dev/ttyF3", "/dev/null");
    link("dev/ttyF4", "/dev/null");  // not device 1:4
    link("dev/fk/5", "/dev/zero");
    link("dev/cons", "/dev/urandom");

    add(10, 1, "a\0"s, "a", 'S', null);
    add(11, 1, "a\0"s, "a", 'S', zero);
    add(12, 1, "a\0"s, "a", 'S', full);
    link("proc/12/fd/2", "/dev/full");
    add(13, 1, "a\0"s, "a", 'S', random);
    link("proc/13/fd/2", "/dev/null");  // another device: passed over
    link("proc/13/fd/255", "/dev/random");
    add(14, 1, "a\0"s, "a", 'S', urandom);
    add(15, 1, "a\0"s, "a", 'S', encodedDevice(1, 4));
    link("proc/15/fd/0", "/dev/null");  // ps does not look at standard input
    add(16, 1, "a\0"s, "a", 'S', encodedDevice(136, 4000));
    add(17, 1, "a\0"s, "a", 'S', 0);

    struct Case {
        std::int32_t pid;
        std::optional<std::string> tty;
    };
    // Process 10 is named through the driver range and 11 through the pty:slave folder. Process 12
    // has no driver line and is named by its standard error. For 13, standard error is another
    // device, so descriptor 255 names it, and 14 is named by the console line. Process 15 has only
    // a wrongly linked driver name and its standard input, 16 has nothing that names it, and 17
    // has no terminal.
    const std::vector<Case> cases = {
        {10, "/dev/ttyF3"}, {11, "/dev/fk/5"},  {12, "/dev/full"},  {13, "/dev/random"},
        {14, "/dev/cons"},  {15, std::nullopt}, {16, std::nullopt}, {17, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pid);
        const auto entry = LinuxProcessTable::entry(c.pid, folders);
        ASSERT_TRUE(entry);
        EXPECT_EQ(entry->tty, c.tty);
    }
}

// --- The live system: the reading of /proc agrees with a real `ps` over the test's own chain.

// A shell started by the test with a known command line, whose script writes a line once it
// runs and then waits for its input to end; in a session of its own on a new pseudo-terminal
// when the system has one to give.
class Probe {
public:
    // The pipes are opened close-on-exec so that only the dup2 copies reach the shell. Its
    // standard input is ends, whose write end input_ keeps open, and its standard output is said,
    // which the constructor reads. If a pipe cannot be made, pid stays 0 and no process is
    // started.
    explicit Probe(const std::vector<std::string>& arguments) {
        int ends[2];
        int said[2];
        if (::pipe2(ends, O_CLOEXEC) != 0) return;
        if (::pipe2(said, O_CLOEXEC) != 0) {
            ::close(ends[0]);
            ::close(ends[1]);
            return;
        }
        input_ = ends[1];
        posix_spawn_file_actions_t actions;
        ::posix_spawn_file_actions_init(&actions);
        ::posix_spawn_file_actions_adddup2(&actions, ends[0], STDIN_FILENO);
        ::posix_spawn_file_actions_adddup2(&actions, said[1], STDOUT_FILENO);
        posix_spawnattr_t attributes;
        ::posix_spawnattr_init(&attributes);
        // The master is opened with O_NOCTTY so it does not become this process's controlling
        // terminal. If any step fails, tty stays empty and the shell shares this process's
        // session.
        const int terminal = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (terminal >= 0 && ::grantpt(terminal) == 0 && ::unlockpt(terminal) == 0 && ::ptsname(terminal) != nullptr) {
            terminal_ = terminal;
            tty = ::ptsname(terminal);
            // A session leader without a terminal takes the first one it opens.
            ::posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
            ::posix_spawn_file_actions_addopen(&actions, 3, tty->c_str(), O_RDWR, 0);
        } else if (terminal >= 0) {
            ::close(terminal);
        }
        // argv points into a copy of the words, because posix_spawn takes non-const char pointers
        // and the copy outlives the call.
        std::vector<std::string> words = arguments;
        std::vector<char*> argv;
        for (std::string& word : words) argv.push_back(word.data());
        argv.push_back(nullptr);
        // On failure pid is set to 0, which also skips the read loop below and the waitpid in the
        // destructor.
        if (::posix_spawn(&pid, "/bin/sh", &actions, &attributes, argv.data(), environ) != 0) pid = 0;
        ::posix_spawnattr_destroy(&attributes);
        ::posix_spawn_file_actions_destroy(&actions);
        ::close(ends[0]);
        ::close(said[1]);
        // The kernel lets the parent go on before the new program's arguments are in place; the
        // script's first line says they are.
        char byte = 0;
        // Reads one byte at a time up to the newline printed by the script's echo. If the shell
        // exits early, end of file also stops the loop, because this side's copy of the write end
        // was closed above.
        while (pid > 0 && byte != '\n' && ::read(said[0], &byte, 1) == 1) {
        }
        ::close(said[0]);
    }
    // input_ must be closed first: until then the script's read blocks and waitpid would never
    // return. The master is closed only after the shell is reaped.
    ~Probe() {
        ::close(input_);
        if (pid > 0) ::waitpid(pid, nullptr, 0);
        if (terminal_ >= 0) ::close(terminal_);
    }
    Probe(const Probe&) = delete;
    Probe& operator=(const Probe&) = delete;

    pid_t pid = 0;
    std::optional<std::string> tty;

private:
    // Write end of the shell's standard input; -1 when the pipes could not be made.
    int input_ = -1;
    // Master side of the pseudo-terminal, held open for the probe's whole life.
    int terminal_ = -1;
};

// Runs ps through env with LC_ALL set. It asks for every process's pid, ppid, tty and command,
// with the trailing "=" suppressing headers, in the layout ProcessSnapshot::parse reads.
std::optional<ProcessSnapshot> psTable() {
    // ps escapes what it cannot show by the rules of its locale; the reader follows UTF-8's.
    return ProcessSnapshot::capture(30, "/usr/bin/env",
                                    {"LC_ALL=C.UTF-8", "/bin/ps", "-axo", "pid=,ppid=,tty=,command="});
}

// The probe's arguments hold a double space, an empty argument, a line feed and a trailing space,
// so the command shows how each one is joined. Every entry of the lineage, from the probe up
// through this test process, must match what ps reports for the same pid.
TEST(LinuxProcessTableLive, TheReadingOfProcAgreesWithPsForTheTestsOwnChain) {
    Probe probe({"corvane probe", "-c", "echo; read line", "two  spaces", "", "line\nfeed", "trailing "});
    ASSERT_GT(probe.pid, 0);
    // Called without Folders, lineage reads the real /proc.
    const auto lineage = LinuxProcessTable::lineage(probe.pid, 8);
    const auto table = psTable();
    ASSERT_TRUE(lineage);
    ASSERT_TRUE(table);

    const auto child = lineage->entry(probe.pid);
    ASSERT_TRUE(child);
    EXPECT_EQ(child->ppid, ::getpid());
    // argv[0] is "corvane probe"; the line feed becomes a space, and the empty argument leaves two
    // spaces in a row.
    EXPECT_EQ(child->command, "corvane probe -c echo; read line two  spaces  line feed trailing ");
    EXPECT_EQ(child->tty, probe.tty);
    ASSERT_TRUE(lineage->entry(::getpid()));
    for (const auto& [pid, entry] : lineage->byPID) {
        SCOPED_TRACE(pid);
        EXPECT_EQ(table->entry(pid), entry);
    }
}

TEST(LinuxProcessTableLive, AZombieReadsAsPsShowsIt) {
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) ::_exit(0);
    // Ended and not yet waited for, it stays a zombie until the test has looked at it.
    siginfo_t info{};
    // WNOWAIT blocks until the child has exited but leaves it unreaped. The waitpid after both
    // readings reaps it before any assertion can return early.
    ASSERT_EQ(::waitid(P_PID, static_cast<id_t>(child), &info, WEXITED | WNOWAIT), 0);
    const auto entry = LinuxProcessTable::entry(child);
    const auto table = psTable();
    ::waitpid(child, nullptr, 0);
    ASSERT_TRUE(entry);
    ASSERT_TRUE(table);
    EXPECT_TRUE(entry->command.ends_with("] <defunct>")) << entry->command;
    EXPECT_EQ(table->entry(child), entry);
}

}  // namespace
}  // namespace corvane
