#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "Foundation/FileSystem.h"
#include "Foundation/ProcessRunner.h"
#include "Foundation/SystemError.h"
#include "Foundation/TemporaryFile.h"
#include "Installers/ClaudeHookInstaller.h"
#include "Installers/CodexHookInstaller.h"
#include "Installers/CodexHooksFile.h"
#include "Installers/ConfigFileWriter.h"
#include "Installers/ConfigFiles.h"
#include "Support/MemoryFileInterface.h"
#include "Support/ObservedFileInterface.h"
#include "Support/SystemErrorCode.h"

namespace corvane {
namespace {

using testsupport::kCapturedCodexConfig;
using testsupport::kCapturedHookTool;
using testsupport::replacingAll;
using testsupport::stampOf;
using testsupport::temporaryFilesIn;
using testsupport::TemporaryHome;
using testsupport::tomlProblem;

constexpr const char* kTool = "/Users/a/.corvane/bin/corvane-hook";

const std::string kBlock =
    "# >>> corvane hooks (managed block — do not edit)\n"
    "[[hooks.SessionStart]]\n"
    "hooks = [{ type = \"command\", command = \"'/Users/a/.corvane/bin/corvane-hook' --source codex --event "
    "SessionStart\" }]\n"
    "[[hooks.UserPromptSubmit]]\n"
    "hooks = [{ type = \"command\", command = \"'/Users/a/.corvane/bin/corvane-hook' --source codex --event "
    "UserPromptSubmit\" }]\n"
    "[[hooks.Stop]]\n"
    "hooks = [{ type = \"command\", command = \"'/Users/a/.corvane/bin/corvane-hook' --source codex --event Stop\" }]\n"
    "# <<< corvane hooks\n";

std::string withoutFinalBreak(const std::string& text) { return text.substr(0, text.size() - 1); }

std::string legacyBlock(const std::string& tool) {
    return "# >>> quenfold hooks (managed block — do not edit)\n"
           "[[hooks.Stop]]\n"
           "hooks = [{ type = \"command\", command = \"" +
           tool +
           " --source codex --event Stop\" }]\n"
           "# <<< quenfold hooks\n";
}

class CodexHookInstallerTest : public ::testing::Test {
protected:
    CodexHookInstaller installer() const { return CodexHookInstaller(std::nullopt, home.environment); }
    std::string write(const std::string& text) { return home.folder.write(".codex/config.toml", text); }
    std::string contents() const { return home.folder.read(home.codexPath()); }

    TemporaryHome home;
};

TEST_F(CodexHookInstallerTest, InstallWithoutAFileOrFolderWritesExactlyTheBlock) {
    auto codex = installer();
    EXPECT_EQ(codex.configPath(), home.codexPath());

    codex.install(kTool);

    EXPECT_EQ(contents(), kBlock);
    EXPECT_EQ(tomlProblem(home.codexPath()), "");
    EXPECT_TRUE(codex.status().isInstalled());
}

TEST_F(CodexHookInstallerTest, ABlankLineSeparatesTheBlockFromTheUsersLines) {
    write("model = \"o3\"\n");
    installer().install(kTool);
    EXPECT_EQ(contents(), "model = \"o3\"\n\n" + kBlock);
}

TEST_F(CodexHookInstallerTest, InstallingAgainReplacesTheBlock) {
    write("model = \"o3\"\n");
    auto codex = installer();
    codex.install("/old/place/corvane-hook");
    codex.install(kTool);
    EXPECT_EQ(contents(), "model = \"o3\"\n\n" + kBlock);
}

TEST_F(CodexHookInstallerTest, ABlockOfTheFormerNameIsRecognisedReplacedAndRemoved) {
    const std::string user = "model = \"o3\"\n\n";
    write(user + legacyBlock("/Users/a/.quenfold/bin/quenfold-hook"));
    auto codex = installer();
    EXPECT_FALSE(codex.status().isNotInstalled());

    codex.uninstall();
    EXPECT_EQ(contents(), "model = \"o3\"\n");

    write(user + legacyBlock("/Users/a/.quenfold/bin/quenfold-hook"));
    codex.install(kTool);
    EXPECT_EQ(contents(), user + kBlock);
}

// Codex runs every group it finds, so uninstall takes out every one of ours, in whichever
// block it stands.
TEST_F(CodexHookInstallerTest, UninstallRemovesEveryGroupOfOurs) {
    write(kBlock + legacyBlock("quenfold-hook"));
    auto codex = installer();

    codex.uninstall();

    EXPECT_FALSE(home.folder.exists(".codex/config.toml")) << "a file of nothing but ours goes";
    EXPECT_TRUE(codex.status().isNotInstalled());

    // Beside a backup of the user's file it was theirs: it stays, empty.
    write(kBlock);
    home.folder.write(".codex/config.toml.corvane.bak", "");
    codex.uninstall();
    EXPECT_EQ(contents(), "");
}

// Status reads hooks as Codex does: the tool run from a hook group the installer did not write is
// a conflict, and the tool's name anywhere else (a string, a comment, a folder Codex trusts) is
// no hook at all.
TEST_F(CodexHookInstallerTest, TheToolRunOtherwiseIsAConflictAndItsNameElsewhereNoHook) {
    const std::string conflicts[] = {
        "[[hooks.Stop]]\nhooks = [{ type = \"command\", command = \"/Users/a/bin/corvane-hook --event Stop\" }]\n",
        "[[hooks.Stop]]\nhooks = [{ type = \"command\", command = \"'/x/corvane-hook' --source codex --event Stop\" "
        "}]\nmatcher = \"x\"\n",
    };
    for (const std::string& text : conflicts) {
        SCOPED_TRACE(text);
        write(text);
        const HookInstallStatus status = installer().status();
        EXPECT_EQ(status.conflict(), "unmanaged Corvane entries in " + home.codexPath() + " (line 1)");
    }
    for (const std::string& text : std::vector<std::string>{
             "notify = [\"/Users/a/bin/corvane-hook\"]\n", "# quenfold-hook was here\n", "model = \"o3\"\n",
             "[projects.\"/home/dev/src/corvane/corvane-hook\"]\ntrust_level = \"trusted\"\n",
             "developer_instructions = \"" + std::string(CodexHookInstaller::beginMarker) + "\"\n"}) {
        SCOPED_TRACE(text);
        write(text);
        EXPECT_TRUE(installer().status().isNotInstalled());
    }
}

TEST_F(CodexHookInstallerTest, UninstallWithoutABlockWritesNothing) {
    write("model = \"o3\"\n\n\n");
    const auto before = stampOf(home.codexPath());

    installer().uninstall();

    EXPECT_EQ(stampOf(home.codexPath()), before);
    EXPECT_EQ(contents(), "model = \"o3\"\n\n\n");
    EXPECT_FALSE(home.folder.exists(".codex/config.toml.corvane.bak"));
}

TEST_F(CodexHookInstallerTest, BlankLinesLeftAtTheEndGoAndLinesAfterTheBlockStay) {
    write("model = \"o3\"\n\n" + kBlock + " \t\n\n");
    installer().uninstall();
    EXPECT_EQ(contents(), "model = \"o3\"\n");

    write("model = \"o3\"\n\n" + kBlock + "[tui]\nnotifications = true\n\t\n");
    installer().uninstall();
    EXPECT_EQ(contents(), "model = \"o3\"\n\n[tui]\nnotifications = true\n");
}

TEST_F(CodexHookInstallerTest, AHalfWrittenBlockRunsToTheEndOfTheFile) {
    const std::string half =
        "model = \"o3\"\n\n# >>> corvane hooks (managed block — do not edit)\n[[hooks.SessionStart]]\nhooks = [{ type "
        "= \"comm";
    write(half);
    installer().uninstall();
    EXPECT_EQ(contents(), "model = \"o3\"\n");

    write(half);
    installer().install(kTool);
    EXPECT_EQ(contents(), "model = \"o3\"\n\n" + kBlock);
    EXPECT_EQ(tomlProblem(home.codexPath()), "");
}

// What Codex itself writes into the file after an install (it adds a project's trust level or
// an MCP server as a table after the last one, ahead of a closing comment), and a block that
// lost its closing marker: only the block's own lines go, never the user's tables.
TEST_F(CodexHookInstallerTest, TablesAfterTheBlockStayWhateverHappenedToItsEndMarker) {
    const std::string user = "model = \"o3\"\n\n";
    const std::string old = CodexHookInstaller::managedBlock("/old/place/corvane-hook");
    const std::string body = old.substr(0, old.size() - std::string("# <<< corvane hooks\n").size());
    const std::string codexTables =
        "\n[projects.\"/Users/a/app\"]\ntrust_level = \"trusted\"\n\n[mcp_servers.docs]\ncommand = \"npx\"\n";
    const std::string kept =
        "[projects.\"/Users/a/app\"]\ntrust_level = \"trusted\"\n\n[mcp_servers.docs]\ncommand = \"npx\"\n";
    const std::string commented = "# Docs over MCP.\n[mcp_servers.docs]\ncommand = \"npx\"\n";
    struct Case {
        std::string name;
        std::string text;
        std::string userTables;
        std::string afterBlock;  // what follows the block once it is rewritten where it stands
    };
    const std::vector<Case> cases = {
        {"Codex added tables ahead of the end marker", user + body + codexTables + "# <<< corvane hooks\n", kept,
         "\n" + kept},
        {"the end marker is gone", user + body + codexTables, kept, "\n" + kept},
        {"the end marker is gone, a comment leads the user's table", user + body + commented, commented, commented},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        write(c.text);
        installer().uninstall();
        EXPECT_EQ(contents(), user + c.userTables);
        EXPECT_EQ(tomlProblem(home.codexPath()), "");

        write(c.text);
        installer().install(kTool);
        EXPECT_EQ(contents(), user + kBlock + c.afterBlock);
        EXPECT_EQ(tomlProblem(home.codexPath()), "");
        EXPECT_EQ(testsupport::tomlValue(home.codexPath(), "d['mcp_servers']['docs']['command']"), "npx");

        // Holding the tool's groups already, the file stays as Codex left it.
        const std::string current = replacingAll(c.text, "/old/place/corvane-hook", kTool);
        write(current);
        installer().install(kTool);
        EXPECT_EQ(contents(), current);
    }
}

// Codex runs every group it finds, so an install leaves one group of ours per event: the first
// of each, so that none changes its index among the event's groups, with one pair of markers
// around them.
TEST_F(CodexHookInstallerTest, InstallLeavesOneGroupPerEventWhenTheFileHeldSeveral) {
    const std::string user = "model = \"o3\"\n\n";
    write(user + legacyBlock("/Users/a/.quenfold/bin/quenfold-hook") + "[tui]\nnotifications = true\n\n" +
          CodexHookInstaller::managedBlock("/old/place/corvane-hook"));

    installer().install(kTool);

    const std::string stop = kBlock.substr(kBlock.find("[[hooks.Stop]]"));
    const std::string startAndPrompt = kBlock.substr(
        kBlock.find("[[hooks.SessionStart]]"), kBlock.find("[[hooks.Stop]]") - kBlock.find("[[hooks.SessionStart]]"));
    EXPECT_EQ(contents(), user + std::string(CodexHookInstaller::beginMarker) + "\n" +
                              stop.substr(0, stop.find("# <<<")) + "[tui]\nnotifications = true\n\n" + startAndPrompt +
                              "# <<< corvane hooks\n");
    EXPECT_EQ(tomlProblem(home.codexPath()), "");
    EXPECT_EQ(testsupport::tomlValue(home.codexPath(), "[e['hooks'][0]['command'] for e in d['hooks']['Stop']]"),
              "[\"'/Users/a/.corvane/bin/corvane-hook' --source codex --event Stop\"]");
}

// TOML lets no "[[hooks.Stop]]" follow a "hooks.Stop" the user defined as a table or an inline
// value, and Codex does not start with such a file: the install is refused and nothing written.
TEST_F(CodexHookInstallerTest, UserHooksOfAnotherFormAreNeverJoinedByTheBlock) {
    struct Case {
        std::string text;
        std::string name;
        int line;
    };
    const std::vector<Case> cases = {
        {"[hooks.Stop]\nhooks = [{ type = \"command\", command = \"say done\" }]\n", "hooks.Stop", 1},
        {"[ hooks . \"SessionStart\" ]\nx = 1\n", "hooks.SessionStart", 1},
        {"[hooks]\nStop = [{ hooks = [{ type = \"command\", command = \"say done\" }] }]\n", "hooks.Stop", 2},
        {"[hooks]\nUserPromptSubmit.hooks = []\n", "hooks.UserPromptSubmit", 2},
        {"model = \"o3\"\nhooks = { Stop = [] }\n", "hooks", 2},
        {"hooks = [\n  \"a\",\n]\n", "hooks", 1},
        // A deeper table makes the event's key a table: no "[[hooks.Stop]]" may follow it.
        {"model = \"o3\"\n\n[[hooks.Stop.hooks]]\ntype = \"command\"\ncommand = \"say done\"\n", "hooks.Stop", 3},
        {"[hooks.SessionStart.x]\ny = 1\n", "hooks.SessionStart", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        write(c.text);
        try {
            installer().install(kTool);
            FAIL() << "expected a refusal";
        } catch (const ConfigurationError& error) {
            EXPECT_EQ(std::string(error.what()), home.codexPath() + ": \"" + c.name + "\" is already set on line " +
                                                     std::to_string(c.line) +
                                                     " in a form the managed block cannot add to, so it is left as "
                                                     "it is");
        }
        EXPECT_EQ(contents(), c.text);
    }

    // What TOML allows beside the block: the user's own lists of tables, other hook events,
    // and the words in strings or comments.
    for (const std::string text : {"[[hooks.Stop]]\nhooks = [{ type = \"command\", command = \"say done\" }]\n",
                                   "[hooks]\nNotify = []\n", "# hooks = {}\nnote = \"\"\"\nhooks = 1\n\"\"\"\n",
                                   "[tui]\nhooks = true\n", "args = [\n  \"hooks = 1\",\n]\n", "ratio = nan\n"}) {
        SCOPED_TRACE(text);
        write(text);
        installer().install(kTool);
        EXPECT_EQ(tomlProblem(home.codexPath()), "");
    }
}

TEST_F(CodexHookInstallerTest, AFileThatEndsInsideAValueIsLeftAsItIs) {
    struct Case {
        std::string text;
        int line;
    };
    const std::vector<Case> cases = {
        {"model = \"o3\"\nnotes = \"\"\"\n[[hooks.Stop]]\n", 2},
        {"notes = '''\nfirst\n", 1},
        {"[tui]\nargs = [\n  \"a\",\n", 2},
        {"[[hooks.Stop]]\nhooks = [{ type = \"command\", command = \"say \n", 2},
        {"model = \"o3\"\n\n[projects.\"/home/dev\n", 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        write(c.text);
        try {
            installer().install(kTool);
            FAIL() << "expected a refusal";
        } catch (const ConfigurationError& error) {
            EXPECT_EQ(std::string(error.what()), home.codexPath() + ": what begins on line " + std::to_string(c.line) +
                                                     " is not finished by the end of the file, so it is left as "
                                                     "it is");
        }
        EXPECT_EQ(contents(), c.text);
    }

    // Nothing is written ahead of such a value either: the file would still be none Codex can
    // read. One that holds the groups of ours already is left as it is.
    const std::string groupOfOurs =
        kBlock.substr(0, kBlock.find("[[hooks.UserPromptSubmit]]")) + std::string(CodexHookInstaller::endMarker) + "\n";
    write(groupOfOurs + "[tui]\nargs = [\n");
    EXPECT_THROW(installer().install(kTool), ConfigurationError);
    EXPECT_EQ(contents(), groupOfOurs + "[tui]\nargs = [\n");
    write(kBlock + "[tui]\nargs = [\n");
    EXPECT_THROW(installer().install(kTool), ConfigurationError);
    EXPECT_EQ(contents(), kBlock + "[tui]\nargs = [\n");
}

// A TOML basic string holding the text.
std::string tomlQuoted(std::string_view text) {
    std::string quoted = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\') quoted += '\\';
        quoted += c;
    }
    return quoted + "\"";
}

// The hash Codex records for a group of ours running the tool.
std::string hashOfOurs(std::string_view event, std::string_view tool = kTool) {
    return CodexHooksFile::trustedHash(event, CodexHooksFile::managedCommand(tool, event));
}

// One of Codex's trust records, a table under "[hooks.state]" keyed by the file, the event in
// snake_case, the group's index among the event's groups and the handler's index.
std::string trustRecord(const std::string& file, std::string_view event, int group, const std::string& hash) {
    return "\n[hooks.state." +
           tomlQuoted(file + ":" + CodexHooksFile::snakeCase(event) + ":" + std::to_string(group) + ":0") +
           "]\ntrusted_hash = " + tomlQuoted(hash) + "\n";
}

const std::string kUserStopGroup =
    "\n[[hooks.Stop]]\nhooks = [{ type = \"command\", command = \"notify-send 'Codex is done'\" }]\n";

// A second install must neither move the block (the user's group after it, and ours, would
// change position and lose Codex's trust) nor rewrite a file that holds what it would write.
TEST_F(CodexHookInstallerTest, InstallingAgainLeavesAFileHoldingTheBlockUntouched) {
    const std::string file = home.codexPath();
    const std::string text =
        "model = \"o3\"\n\n" + kBlock + kUserStopGroup + "\n[hooks.state]\n" +
        trustRecord(file, "SessionStart", 0, hashOfOurs("SessionStart")) +
        trustRecord(file, "UserPromptSubmit", 0, hashOfOurs("UserPromptSubmit")) +
        trustRecord(file, "Stop", 0, hashOfOurs("Stop")) +
        trustRecord(file, "Stop", 1, CodexHooksFile::trustedHash("Stop", "notify-send 'Codex is done'"));
    write(text);
    ASSERT_EQ(tomlProblem(file), "");
    const auto before = stampOf(file);

    installer().install(kTool);

    EXPECT_EQ(contents(), text);
    EXPECT_EQ(stampOf(file), before);
    EXPECT_FALSE(home.folder.exists(".codex/config.toml.corvane.bak"));
    EXPECT_EQ(installer().trust().events(HookTrust::State::trusted),
              (std::vector<std::string>{"SessionStart", "UserPromptSubmit", "Stop"}));
}

TEST_F(CodexHookInstallerTest, ABlockThatMustChangeIsRewrittenWhereItStands) {
    const std::string file = home.codexPath();
    const std::string records =
        trustRecord(file, "SessionStart", 0, hashOfOurs("SessionStart", "/old/place/corvane-hook")) +
        trustRecord(file, "Stop", 1, "sha256:0c7d5e1fa2b94c63");
    write("model = \"o3\"\n\n" + CodexHookInstaller::managedBlock("/old/place/corvane-hook") + kUserStopGroup +
          records);

    installer().install(kTool);

    EXPECT_EQ(contents(), "model = \"o3\"\n\n" + kBlock + kUserStopGroup + records);
    EXPECT_EQ(tomlProblem(file), "");
    EXPECT_EQ(
        testsupport::tomlValue(file, "[g['hooks'][0]['command'] for g in d['hooks']['Stop']]"),
        "[\"'/Users/a/.corvane/bin/corvane-hook' --source codex --event Stop\", \"notify-send 'Codex is done'\"]");
    EXPECT_EQ(installer().trust().events(HookTrust::State::changed), std::vector<std::string>{"SessionStart"});
}

// The trust of each hook, in the order of the events: "trusted", "changed" or "new", or
// "unknown" for the whole.
std::string told(const HookTrust& trust) {
    if (trust.isUnknown()) return "unknown";
    std::string text;
    for (const auto& hook : std::get<HookTrust::Recorded>(trust.value).hooks) {
        if (!text.empty()) text += ' ';
        text += hook.state == HookTrust::State::trusted   ? "trusted"
                : hook.state == HookTrust::State::changed ? "changed"
                                                          : "new";
    }
    return text;
}

TEST_F(CodexHookInstallerTest, TrustIsToldPerHookFromCodexsRecords) {
    const std::string file = home.codexPath();
    // The user's own Stop group comes first, so ours is the event's second group.
    const std::string user =
        "model = \"o3\"\n\n[[hooks.Stop]]\nhooks = [{ type = \"command\", command = \"say hi\" }]\n\n";
    const std::string state = "\n[hooks.state]\n";
    const std::string ours = trustRecord(file, "SessionStart", 0, hashOfOurs("SessionStart")) +
                             trustRecord(file, "UserPromptSubmit", 0, hashOfOurs("UserPromptSubmit"));
    const std::string stop = trustRecord(file, "Stop", 1, hashOfOurs("Stop"));
    const std::string extended = replacingAll(kBlock, "--event Stop\" }]\n", "--event Stop\" }]\nmatcher = \"x\"\n");
    struct Case {
        const char* name;
        std::string text;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"no records", user + kBlock, "new new new"},
        {"a record for every handler under the table Codex adds", user + kBlock + state + ours + stop,
         "trusted trusted trusted"},
        {"records without that table", user + kBlock + ours + stop, "trusted trusted trusted"},
        {"the record of the user's group is not ours",
         user + kBlock + state + ours + trustRecord(file, "Stop", 0, hashOfOurs("Stop")), "trusted trusted new"},
        {"one handler without a record", user + kBlock + state + ours, "trusted trusted new"},
        {"a record for another command",
         user + kBlock + state + ours + trustRecord(file, "Stop", 1, hashOfOurs("Stop", "/old/corvane-hook")),
         "trusted trusted changed"},
        {"a record without a trusted hash",
         user + kBlock + state + ours + "\n[hooks.state.\"" + file + ":stop:1:0\"]\nenabled = true\n",
         "trusted trusted new"},
        {"an empty trusted hash",
         user + kBlock + state + ours + "\n[hooks.state.\"" + file + ":stop:1:0\"]\ntrusted_hash = \"\" # none\n",
         "trusted trusted new"},
        {"records keyed by the event as configured",
         user + kBlock +
             replacingAll(replacingAll(ours + stop, ":session_start:", ":SessionStart:"), ":stop:", ":Stop:"),
         "new trusted new"},
        {"records of another file", user + kBlock + replacingAll(ours + stop, file + ":", "/elsewhere/config.toml:"),
         "new new new"},
        {"keys and hashes in literal strings",
         user + kBlock + ours + "\n[hooks.state.'" + file + ":stop:1:0']\ntrusted_hash = '" + hashOfOurs("Stop") +
             "'\n",
         "trusted trusted trusted"},
        {"records kept in a form not read here",
         user + kBlock + "\n[hooks]\nstate = { \"" + file + ":stop:1:0\" = { trusted_hash = \"sha256:0c7d\" } }\n",
         "unknown"},
        {"two groups of ours for one event", user + kBlock + "\n" + legacyBlock("quenfold-hook"), "unknown"},
        {"a group of ours the user added to", user + extended + state + ours + stop, "unknown"},
        {"a block without its Stop group", user + kBlock.substr(0, kBlock.find("[[hooks.Stop]]")), "unknown"},
        {"no block", user, "unknown"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        write(c.text);
        EXPECT_EQ(tomlProblem(file), "");
        EXPECT_EQ(told(installer().trust()), c.expected);
    }
    write(user + kBlock + "x = [\n");
    EXPECT_EQ(told(installer().trust()), "unknown") << "a file Codex cannot read";
    FileSystem::removeFile(file);
    home.folder.write(".codex/config.toml/inner", "x");
    EXPECT_EQ(told(installer().trust()), "unknown") << "a file that cannot be read";
}

// Codex names the file as it was configured, normalised lexically ("//", "/./", "/../") and
// never through links: a record under the file a link leads to is not Codex's record of it.
TEST_F(CodexHookInstallerTest, RecordsNameTheFileAsCodexSpellsIt) {
    const std::string real = home.folder.write("dotfiles/codex.toml", "");
    FileSystem::createDirectories(home.path(".codex"));
    ASSERT_EQ(::symlink("../dotfiles/codex.toml", home.codexPath().c_str()), 0);
    const auto recordsUnder = [](const std::string& file) {
        return trustRecord(file, "SessionStart", 0, hashOfOurs("SessionStart")) +
               trustRecord(file, "UserPromptSubmit", 0, hashOfOurs("UserPromptSubmit")) +
               trustRecord(file, "Stop", 0, hashOfOurs("Stop"));
    };
    const std::string folder = home.folder.path();
    struct Case {
        std::string recordedAs;
        std::string told;
    };
    const std::vector<Case> cases = {
        {home.codexPath(), "trusted trusted trusted"},
        {folder + "//.codex/./config.toml", "trusted trusted trusted"},
        {folder + "/.codex/../.codex/config.toml", "trusted trusted trusted"},
        {real, "new new new"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.recordedAs);
        home.folder.write(real, kBlock + recordsUnder(c.recordedAs));
        EXPECT_EQ(told(installer().trust()), c.told);
    }
}

TEST_F(CodexHookInstallerTest, ClaudeCodesInstallerNeedsNoTrust) {
    EXPECT_FALSE(ClaudeHookInstaller(std::nullopt, home.environment).trust().isNeeded());
}

// A missing group of ours goes where no group of its event follows it, so no group's index,
// which Codex's trust records go by, changes.
TEST_F(CodexHookInstallerTest, AMissingGroupIsAddedWhereItMovesNoOtherGroup) {
    const std::string start =
        kBlock.substr(kBlock.find("[[hooks.SessionStart]]"),
                      kBlock.find("[[hooks.UserPromptSubmit]]") - kBlock.find("[[hooks.SessionStart]]"));
    const std::string prompt = kBlock.substr(kBlock.find("[[hooks.UserPromptSubmit]]"),
                                             kBlock.find("[[hooks.Stop]]") - kBlock.find("[[hooks.UserPromptSubmit]]"));
    const std::string stop =
        kBlock.substr(kBlock.find("[[hooks.Stop]]"), kBlock.find("# <<<") - kBlock.find("[[hooks.Stop]]"));
    const std::string begin = std::string(CodexHookInstaller::beginMarker) + "\n";
    const std::string end = "# <<< corvane hooks\n";
    const std::string userPrompt =
        "[[hooks.UserPromptSubmit]]\nhooks = [{ type = \"command\", command = \"say hi\" }]\n";
    struct Case {
        const char* name;
        std::string text;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"in its place in the block", "model = 1\n\n" + begin + start + stop + end, "model = 1\n\n" + kBlock},
        {"at the end of the block", begin + start + prompt + end + "\n[tui]\nx = 1\n", kBlock + "\n[tui]\nx = 1\n"},
        {"after the user's group of its event", begin + start + stop + end + "\n" + userPrompt,
         begin + start + stop + "\n" + userPrompt + prompt + end},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        write(c.text);
        installer().install(kTool);
        EXPECT_EQ(contents(), c.expected);
        EXPECT_EQ(tomlProblem(home.codexPath()), "");
    }
    EXPECT_EQ(
        testsupport::tomlValue(home.codexPath(), "[g['hooks'][0]['command'] for g in d['hooks']['UserPromptSubmit']]"),
        "['say hi', \"'/Users/a/.corvane/bin/corvane-hook' --source codex --event UserPromptSubmit\"]");
}

// A group of ours that the user gave a setting or a handler of their own: install cannot
// rewrite it without touching what they added, nor add another without running the tool twice.
TEST_F(CodexHookInstallerTest, AGroupOfOursTheUserAddedToIsNamedAndKept) {
    const std::string added = replacingAll(kBlock, "--event Stop\" }]\n", "--event Stop\" }]\nmatcher = \"x\"\n");
    const std::string text = "model = \"o3\"\n\n" + added;
    write(text);
    try {
        installer().install(kTool);
        FAIL() << "expected a refusal";
    } catch (const ConfigurationError& error) {
        EXPECT_EQ(std::string(error.what()), home.codexPath() +
                                                 ": the Stop hook group on line 8 runs the hook tool "
                                                 "beside settings of its own, so it is left as it is");
    }
    EXPECT_EQ(contents(), text);

    try {
        installer().uninstall();
        FAIL() << "expected the group to be named";
    } catch (const ConfigurationError& error) {
        EXPECT_EQ(std::string(error.what()),
                  home.codexPath() +
                      ": the Stop hook group on line 4 runs the hook tool beside settings of its own, "
                      "so it was left in place; take the hook tool out of it there");
    }
    const std::string stop = added.substr(added.find("[[hooks.Stop]]"));
    // The markers stay around the group left, so that it is still seen as the block's.
    EXPECT_EQ(contents(), "model = \"o3\"\n\n" + std::string(CodexHookInstaller::beginMarker) + "\n" + stop);
    EXPECT_TRUE(installer().status().conflict()) << "the tool still runs from a group of the user's";
}

// The files of Codex 0.172.0 captured around "Trust all" in its hooks review, each written to
// this home's configuration file with its records keyed by that file's path.
class CodexCaptureTest : public CodexHookInstallerTest {
protected:
    std::string capture(const std::string& name) const {
        return replacingAll(testsupport::codexCapture(name), "\"" + std::string(kCapturedCodexConfig) + ":",
                            "\"" + home.codexPath() + ":");
    }
    // The capture without its last two lines (the second Stop group of ours an earlier install added).
    std::string withoutLastGroup(const std::string& name) const {
        const std::string text = capture(name);
        return text.substr(0, text.rfind("[[hooks.Stop]]"));
    }
    // The text without Codex's records of the hooks of ours (keys after the path), each with the
    // blank line ahead of it.
    std::string withoutRecordsOfOurs(std::string text, const std::vector<std::string>& keys) const {
        for (const std::string& key : keys) {
            const std::size_t header = text.find("\n[hooks.state.\"" + home.codexPath() + ":" + key + "\"]\n");
            if (header == std::string::npos) {
                ADD_FAILURE() << "no record " << key;
                continue;
            }
            const std::size_t end = text.find('\n', text.find("trusted_hash", header));
            text.erase(header, end + 1 - header);
        }
        return text;
    }
};

const std::vector<std::string> kTrusted = {"t3-trusted.toml", "t4-trusted.toml", "t5-trusted.toml"};

TEST_F(CodexCaptureTest, AfterTrustAllEveryHookIsTrusted) {
    for (const std::string& name : kTrusted) {
        SCOPED_TRACE(name);
        write(capture(name));
        EXPECT_TRUE(installer().status().isInstalled());
        EXPECT_EQ(told(installer().trust()), "trusted trusted trusted");
    }
}

// Codex moved the end marker past its own tables, and in t3 split the block with them.
TEST_F(CodexCaptureTest, InstallLeavesAFileCodexRewroteUntouched) {
    for (const std::string name : {"t3-trusted.toml", "t4-trusted.toml", "t5-trusted.toml", "t4-install2.toml",
                                   "t5-install2.toml", "t3-installed.toml"}) {
        SCOPED_TRACE(name);
        FileSystem::removeFile(home.path(".codex/config.toml.corvane.bak"));
        const std::string text = capture(name);
        write(text);
        const auto before = stampOf(home.codexPath());

        installer().install(kCapturedHookTool);

        EXPECT_EQ(contents(), text);
        EXPECT_EQ(stampOf(home.codexPath()), before);
        EXPECT_FALSE(home.folder.exists(".codex/config.toml.corvane.bak"));
    }
}

TEST_F(CodexCaptureTest, InstallWritesWhatCodexWasGiven) {
    installer().install(kCapturedHookTool);
    EXPECT_EQ(contents(), capture("t4-installed.toml"));
    for (const std::string step : {"t3", "t5"}) {
        SCOPED_TRACE(step);
        write(capture(step + "-before.toml"));
        installer().install(kCapturedHookTool);
        EXPECT_EQ(contents(), capture(step + "-installed.toml"));
    }
}

// Every group of ours goes, wherever Codex put it; the user's own Stop group and every record
// of Codex's stay.
TEST_F(CodexCaptureTest, UninstallLeavesNoHookOfOursAndEverythingElse) {
    struct Case {
        std::string from;
        std::string expected;
    };
    // Codex's records of the user's own hooks stay as Codex wrote them; its records of ours go.
    const std::vector<std::string> ours = {"session_start:0:0", "user_prompt_submit:0:0", "stop:0:0"};
    const std::string t3 = withoutRecordsOfOurs(withoutLastGroup("t3-uninstalled.toml"),
                                                {"session_start:0:0", "user_prompt_submit:0:0", "stop:1:0"});
    const std::vector<Case> cases = {
        {"t3-trusted.toml", t3},
        {"t3-install2.toml", t3},
        {"t3-uninstalled.toml", t3},
        // Codex's header of the records goes with the last of them.
        {"t4-trusted.toml",
         replacingAll(withoutRecordsOfOurs(capture("t4-uninstalled.toml"), ours), "[hooks.state]\n\n", "")},
        {"t5-trusted.toml", withoutRecordsOfOurs(capture("t5-uninstalled.toml"), ours)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.from);
        write(capture(c.from));
        installer().uninstall();
        EXPECT_EQ(contents(), c.expected);
        EXPECT_EQ(tomlProblem(home.codexPath()), "");
        EXPECT_TRUE(installer().status().isNotInstalled());
    }
    write(capture("t3-trusted.toml"));
    installer().uninstall();
    const std::string file = home.codexPath();
    EXPECT_EQ(testsupport::tomlValue(file, "[g['hooks'][0]['command'] for g in d['hooks']['Stop']]"), "['true']");
    EXPECT_EQ(testsupport::tomlValue(file, "sorted(d['hooks'])"), "['Stop', 'state']");
    EXPECT_EQ(testsupport::tomlValue(file, "list(d['hooks']['state'])"), "['" + file + ":stop:0:0']");
}

TEST_F(CodexCaptureTest, InstallTakesOutTheSecondStopGroupAnEarlierInstallAdded) {
    write(capture("t3-install2.toml"));
    EXPECT_EQ(told(installer().trust()), "unknown");

    installer().install(kCapturedHookTool);

    EXPECT_EQ(contents(), withoutLastGroup("t3-install2.toml"));
    EXPECT_EQ(tomlProblem(home.codexPath()), "");
    EXPECT_EQ(told(installer().trust()), "trusted trusted trusted");
}

// What an earlier uninstall left of a block Codex had split: the Stop group of ours after
// Codex's records. The missing groups go in ahead of it, each its event's first again, where
// Codex's records of them still are.
TEST_F(CodexCaptureTest, InstallCompletesAGroupLeftAfterCodexsRecords) {
    write(capture("t3-uninstalled.toml"));
    EXPECT_TRUE(installer().status().conflict());

    installer().install(kCapturedHookTool);

    EXPECT_EQ(contents(),
              withoutLastGroup("t3-uninstalled.toml") + CodexHookInstaller::managedBlock(kCapturedHookTool));
    EXPECT_EQ(tomlProblem(home.codexPath()), "");
    EXPECT_TRUE(installer().status().isInstalled());
    EXPECT_EQ(told(installer().trust()), "trusted trusted trusted");
}

// The hooks keep their places, so Codex finds its records for them, and asks again because
// what they run changed.
TEST_F(CodexCaptureTest, ANewToolPathIsWrittenWhereEachGroupStands) {
    const std::string moved = "/opt/corvane/bin/corvane-hook";
    write(capture("t3-trusted.toml"));

    installer().install(moved);

    EXPECT_EQ(contents(),
              replacingAll(capture("t3-trusted.toml"), "'" + std::string(kCapturedHookTool) + "'", "'" + moved + "'"));
    EXPECT_EQ(tomlProblem(home.codexPath()), "");
    EXPECT_EQ(testsupport::tomlValue(home.codexPath(), "d['hooks']['Stop'][1]['hooks'][0]['command']"),
              "'" + moved + "' --source codex --event Stop");
    EXPECT_EQ(told(installer().trust()), "changed changed changed");
}

TEST_F(CodexHookInstallerTest, AFileThatIsNotUtf8IsNeverReplaced) {
    const std::string bytes = "model = \"caf\xe9\"\n";
    write(bytes);
    const auto before = stampOf(home.codexPath());
    auto codex = installer();

    try {
        codex.install(kTool);
        FAIL() << "expected a refusal";
    } catch (const ConfigurationError& error) {
        EXPECT_EQ(std::string(error.what()), home.codexPath() + ": not UTF-8 text, so it is left as it is");
    }
    EXPECT_TRUE(codex.status().isNotInstalled());
    codex.uninstall();

    EXPECT_EQ(contents(), bytes);
    EXPECT_EQ(stampOf(home.codexPath()), before);
}

TEST_F(CodexHookInstallerTest, AFileThatCannotBeReadFailsTheInstallOnly) {
    home.folder.write(".codex/config.toml/inner", "x");
    auto codex = installer();

    EXPECT_THROW(codex.install(kTool), SystemError);
    EXPECT_TRUE(codex.status().isNotInstalled());
    EXPECT_NO_THROW(codex.uninstall());
    EXPECT_EQ(home.folder.read(".codex/config.toml/inner"), "x");
}

TEST_F(CodexHookInstallerTest, ARealConfigurationIsValidTomlAndComesBackByteForByte) {
    const std::string original = testsupport::setupFixture("codex-config.toml");
    write(original);
    auto codex = installer();

    codex.install(kTool);
    const std::string once = contents();
    codex.install(kTool);
    EXPECT_EQ(contents(), once) << "install is idempotent";

    EXPECT_EQ(once, original + "\n" + kBlock);
    EXPECT_EQ(tomlProblem(home.codexPath()), "");
    EXPECT_EQ(testsupport::tomlValue(home.codexPath(), "d['profiles']['work']['model']"), "gpt-5");
    EXPECT_EQ(testsupport::tomlValue(home.codexPath(), "d['hooks']['Stop'][0]['hooks'][0]['command']"),
              "'/Users/a/.corvane/bin/corvane-hook' --source codex --event Stop");
    EXPECT_EQ(testsupport::tomlValue(home.codexPath(), "sorted(d['mcp_servers'])"), "['docs', 'github']");

    codex.uninstall();
    EXPECT_EQ(contents(), original);
    EXPECT_EQ(home.folder.read(".codex/config.toml.corvane.bak"), original);
}

TEST_F(CodexHookInstallerTest, APathWithShellAndTomlCharactersStaysOnePathForBoth) {
    // A stand-in hook tool that records the arguments it was given.
    const std::string tool = home.path("odd dir/it's \"quoted\" \\ $HOME/corvane-hook");
    const std::string record = home.path("record.txt");
    home.folder.write(tool, "#!/bin/sh\nprintf '%s|' \"$@\" > '" + record + "'\n");
    ::chmod(tool.c_str(), 0755);

    installer().install(tool);

    ASSERT_EQ(tomlProblem(home.codexPath()), "");
    const std::string command =
        testsupport::tomlValue(home.codexPath(), "d['hooks']['Stop'][0]['hooks'][0]['command']");
    ProcessRequest request;
    request.executable = "/bin/sh";
    request.arguments = {"-c", command};
    request.timeoutSeconds = 60;
    const ProcessResult result = ProcessRunner::system().run(request);
    ASSERT_EQ(result.exitStatus, 0) << command;
    EXPECT_EQ(home.folder.read(record), "--source|codex|--event|Stop|");
}

TEST_F(CodexHookInstallerTest, AControlCharacterInThePathIsEscapedForToml) {
    installer().install("/tmp/a\tb\x01/corvane-hook");
    ASSERT_EQ(tomlProblem(home.codexPath()), "");
    EXPECT_EQ(testsupport::tomlValue(home.codexPath(), "repr(d['hooks']['SessionStart'][0]['hooks'][0]['command'])"),
              "\"'/tmp/a\\tb\\x01/corvane-hook' --source codex --event SessionStart\"");
}

// The text with the Stop group's "hooks" line in the block missing its closing quote: a line
// Codex cannot read inside the block, whatever follows it.
std::string withStopLineDamaged(const std::string& text) {
    return replacingAll(text, "--event Stop\" }]", "--event Stop }]");
}

// A damaged line inside the block is no block cut short: the file is one Codex cannot read, and
// install and uninstall leave it byte for byte, naming the line, with the user's tables after it.
TEST_F(CodexHookInstallerTest, ADamagedLineInTheBlockLeavesTheFileAsItIs) {
    const std::string user = "model = \"gpt-5\"\n\n";
    const std::string tables = "\n[user]\nimportant = \"keep me\"\n";
    const std::string stopHeader = "[[hooks.Stop]]\n";
    const std::string cutHeader = replacingAll(kBlock, stopHeader, "[[hooks.Sto\n");
    struct Case {
        const char* name;
        std::string text;
        int line;  // the line named
    };
    const std::vector<Case> cases = {
        {"a handler line without its closing quote, then the end marker and a table",
         user + withStopLineDamaged(kBlock) + tables, 9},
        {"the same without the end marker", user + withStopLineDamaged(kBlock.substr(0, kBlock.find("# <<<"))) + tables,
         9},
        {"a header cut short, then the rest of the block and a table", user + cutHeader + tables, 8},
        {"a handler line cut short, then a comment",
         user + kBlock.substr(0, kBlock.find("--event Stop")) + "\n# the rest of the file\n", 9},
        // Cut short at the very end, but damaged further up too: nothing is repaired.
        {"a control character in a group, the block cut short at the end",
         user + replacingAll(kBlock.substr(0, kBlock.find("--event Stop")), "--event UserPromptSubmit",
                             "--event User\x01PromptSubmit"),
         7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        write(c.text);
        const auto before = stampOf(home.codexPath());
        for (const bool install : {true, false}) {
            try {
                if (install)
                    installer().install(kTool);
                else
                    installer().uninstall();
                ADD_FAILURE() << (install ? "install" : "uninstall") << " did not refuse";
            } catch (const ConfigurationError& error) {
                EXPECT_TRUE(std::string(error.what())
                                .starts_with(home.codexPath() + ": line " + std::to_string(c.line) +
                                             " is not TOML Codex can read ("))
                    << error.what();
                EXPECT_TRUE(
                    std::string(error.what()).ends_with(install ? ", so it is left as it is" : " were left in place"))
                    << error.what();
            }
            EXPECT_EQ(contents(), c.text);
            EXPECT_EQ(stampOf(home.codexPath()), before);
            EXPECT_FALSE(home.folder.exists(".codex/config.toml.corvane.bak"));
        }
        EXPECT_TRUE(installer().status().conflict().has_value());
    }

    // Cut short at the very end, with nothing but blank lines after it, it is what is left of a
    // block of ours: written anew by install, taken out by uninstall.
    const std::string cut = user + kBlock.substr(0, kBlock.find("--event Stop")) + "\n\n";
    write(cut);
    installer().install(kTool);
    EXPECT_EQ(contents(), user + kBlock);
    write(cut);
    installer().uninstall();
    EXPECT_EQ(contents(), "model = \"gpt-5\"\n");
}

// Another program (Codex trusting a hook, an editor saving) rewrites the file just before the
// installer's new file would take its place: the edit is made again on what it wrote, so that
// nothing it wrote is lost, whether the hooks go in or come out.
TEST_F(CodexHookInstallerTest, WhatAnotherProgramWritesBeforeTheSwapStays) {
    const std::string path = home.codexPath();
    const std::string userStop = "[[hooks.Stop]]\nhooks = [{ type = \"command\", command = \"say done\" }]\n";
    const std::string usersHash = CodexHooksFile::trustedHash("Stop", "say done");
    const auto record = [&](int group) { return trustRecord(path, "Stop", group, usersHash); };
    struct Case {
        const char* name;
        std::string before;
        bool install;
        std::string theirs;  // what the other program writes
        std::string after;   // what the file then holds
    };
    const std::string editorsKey = "approval_policy = \"never\"\n";
    const std::vector<Case> cases = {
        {"an editor adds a key during install", "model = \"o3\"\n", true, editorsKey + "model = \"o3\"\n",
         editorsKey + "model = \"o3\"\n\n" + kBlock},
        // The user's Stop group stays the event's first, so Codex's record of it stays as it is.
        {"Codex trusts the user's hook during install", userStop, true, userStop + record(0),
         userStop + record(0) + "\n" + kBlock},
        {"an editor adds a key during uninstall", "model = \"o3\"\n\n" + kBlock, false,
         editorsKey + "model = \"o3\"\n\n" + kBlock, editorsKey + "model = \"o3\"\n"},
        // Ours goes, so the user's Stop group becomes the event's first: Codex's record of it,
        // written meanwhile, moves with it.
        {"Codex trusts the user's hook during uninstall", kBlock + "\n" + userStop, false,
         kBlock + "\n" + userStop + record(1), userStop + record(0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        write(c.before);
        bool written = false;
        testsupport::ObservedFileInterface files(
            FileInterface::real(), [&](std::string_view operation, const std::string& on) {
                // The new file is made once the edit is done, just before the last look and the swap.
                if (!written && operation == "createFileExclusively" && TemporaryFile::isPathFor(on, path)) {
                    FileSystem::writeFileAtomically(path, c.theirs, 0600);
                    written = true;
                }
            });
        CodexHookInstaller codex(std::nullopt, home.environment, files, [] {});

        if (c.install)
            codex.install(kTool);
        else
            codex.uninstall();

        EXPECT_TRUE(written);
        EXPECT_EQ(contents(), c.after);
        EXPECT_EQ(tomlProblem(path), "");
        EXPECT_TRUE(temporaryFilesIn(home.path(".codex")).empty());
    }
}

// Values nested deeper than the TOML parser's stack allows never reach it: a file of them is
// read, refused and reported without a crash, and left as it is.
TEST_F(CodexHookInstallerTest, KeysNestedTooDeepAreRefusedWithoutACrash) {
    const auto parts = [](std::size_t count) {
        std::string key = "a";
        for (std::size_t i = 1; i < count; ++i) key += ".a";
        return key;
    };
    const std::string deepest = "nests tables or values more than 256 levels deep, deeper than is read here";
    struct Case {
        const char* name;
        std::string text;
        int line;
    };
    const std::vector<Case> cases = {
        {"a header of 262,144 parts", "model = \"o3\"\n[" + parts(262144) + "]\nx = 1\n", 2},
        {"a dotted key of 262,144 parts", "model = \"o3\"\n" + parts(262144) + " = 1\n", 2},
        {"a dotted key inside an inline table", "x = { " + parts(300) + " = 1 }\n", 1},
        {"inline tables inside arrays over lines",
         "x = [\n" + std::string(40, '[') + "{ " + parts(240) + " = 1 }" + std::string(40, ']') + "\n]\n", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string text = c.text + "\n" + kBlock;
        write(text);
        const std::string line = "line " + std::to_string(c.line);
        EXPECT_EQ(installer().status().conflict(), line + " of " + home.codexPath() + " " + deepest);
        EXPECT_TRUE(installer().trust().isUnknown());
        try {
            installer().install(kTool);
            ADD_FAILURE() << "install did not refuse";
        } catch (const ConfigurationError& error) {
            EXPECT_EQ(std::string(error.what()),
                      home.codexPath() + ": " + line + " " + deepest + ", so it is left as it is");
        }
        EXPECT_THROW(installer().uninstall(), ConfigurationError);
        EXPECT_EQ(contents(), text);
    }
    // Nested as deep as configurations are, a file is read as ever.
    write("[" + parts(40) + "]\nx = { " + parts(20) + " = [[1.5, 2.5]] }\n");
    installer().install(kTool);
    EXPECT_EQ(tomlProblem(home.codexPath()), "");
    EXPECT_TRUE(installer().status().isInstalled());
}

// Uninstall takes out a block's markers with its groups, even where a block of the former name
// after it holds a group of the user's, which stays with its own markers.
TEST_F(CodexHookInstallerTest, UninstallLeavesNoEmptyBlockBesideAFormerBlockOfTheUsers) {
    const std::string usersBlock =
        "# >>> quenfold hooks (managed block — do not edit)\n"
        "[[hooks.Stop]]\nhooks = [{ type = \"command\", command = \"say done\" }]\n"
        "# <<< quenfold hooks\n";
    write("model = \"o3\"\n\n" + kBlock + "\n" + usersBlock);

    installer().uninstall();

    EXPECT_EQ(contents(), "model = \"o3\"\n\n" + usersBlock);
    EXPECT_TRUE(installer().status().isNotInstalled());
}

// New lines take the file's own line break, and a last line without one keeps none, through
// install and uninstall.
TEST_F(CodexHookInstallerTest, NewLinesBreakAsTheFilesOwn) {
    const auto crlf = [](const std::string& text) { return replacingAll(text, "\n", "\r\n"); };
    const std::string stop =
        kBlock.substr(kBlock.find("[[hooks.Stop]]"), kBlock.find("# <<<") - kBlock.find("[[hooks.Stop]]"));
    struct Case {
        const char* name;
        std::string text;
        std::string installed;
        std::string uninstalled;
    };
    const std::vector<Case> cases = {
        {"CR LF", crlf("model = \"o3\"\n"), crlf("model = \"o3\"\n\n" + kBlock), crlf("model = \"o3\"\n")},
        {"CR LF without a final line break", crlf("model = \"o3\"\n[tui]\nx = 1"),
         crlf("model = \"o3\"\n[tui]\nx = 1\n\n" + withoutFinalBreak(kBlock)), crlf("model = \"o3\"\n[tui]\nx = 1")},
        {"LF without a final line break", "model = \"o3\"", "model = \"o3\"\n\n" + withoutFinalBreak(kBlock),
         "model = \"o3\""},
        {"CR LF, a group of ours rewritten where it stands",
         crlf("model = \"o3\"\n\n" + CodexHookInstaller::managedBlock("/old/place/corvane-hook") + kUserStopGroup),
         crlf("model = \"o3\"\n\n" + kBlock + kUserStopGroup), crlf("model = \"o3\"\n" + kUserStopGroup)},
        {"CR LF, a missing group added", crlf("model = \"o3\"\n\n" + replacingAll(kBlock, stop, "")),
         crlf("model = \"o3\"\n\n" + kBlock), crlf("model = \"o3\"\n")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        write(c.text);
        installer().install(kTool);
        EXPECT_EQ(contents(), c.installed);
        EXPECT_EQ(tomlProblem(home.codexPath()), "");
        installer().uninstall();
        EXPECT_EQ(contents(), c.uninstalled);
    }
}

// Lines another program added after the block keep their own line breaks when uninstall takes
// the block out: of the blank lines around it, the ones that program wrote stay.
TEST_F(CodexHookInstallerTest, UninstallKeepsTheLineBreaksOfLinesAnotherProgramWrote) {
    struct Case {
        const char* name;
        std::string text;
        std::string appended;  // by another program, after install
    };
    const std::vector<Case> cases = {
        {"LF lines after a CR LF file", "model = \"o3\"\r\n", "\n[other_tool]\nsetting = 1\n"},
        {"CR LF lines after an LF file", "model = \"o3\"\n", "\r\n[other_tool]\r\nsetting = 1\r\n"},
        {"two blank lines after", "model = \"o3\"\r\n", "\n\n[other_tool]\nsetting = 1\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        write(c.text);
        installer().install(kTool);
        write(contents() + c.appended);
        installer().uninstall();
        EXPECT_EQ(contents(), c.text + c.appended);
        EXPECT_EQ(tomlProblem(home.codexPath()), "");
    }
}

// A carriage return as the file's last byte, with no line feed after it, is refused by Codex:
// install leaves such a file byte for byte and names its last line, as for any file Codex cannot read.
TEST_F(CodexHookInstallerTest, AFileThatEndsInACarriageReturnIsLeftAsItIs) {
    const std::vector<std::pair<std::string, int>> cases = {{"model = \"o3\"\r", 1},
                                                            {"model = \"o3\"\r\n[tui]\r\nx = 1\r", 3}};
    for (const auto& [text, line] : cases) {
        SCOPED_TRACE(line);
        write(text);
        const auto before = stampOf(home.codexPath());
        const std::string why = "line " + std::to_string(line) +
                                " is not TOML Codex can read (a carriage return ends the file, where a line feed "
                                "must follow it)";
        try {
            installer().install(kTool);
            ADD_FAILURE() << "install did not refuse";
        } catch (const ConfigurationError& error) {
            EXPECT_EQ(std::string(error.what()), home.codexPath() + ": " + why + ", so it is left as it is");
        }
        EXPECT_NO_THROW(installer().uninstall());
        EXPECT_EQ(contents(), text);
        EXPECT_EQ(stampOf(home.codexPath()), before);
        EXPECT_TRUE(installer().status().isNotInstalled());
        EXPECT_EQ(installer().unreadable(), why);
    }
}

// Codex heads the trust records it writes with a bare "[hooks.state]" (inside the block, where
// the block ends the file). Once uninstall takes out the last records, that header goes too and
// the file comes back byte for byte; a header that still heads a record of the user's stays.
TEST_F(CodexHookInstallerTest, UninstallTakesOutTheRecordsHeaderItsRecordsLeftEmpty) {
    const std::string start = "model = \"o3\"\n\n[notice.model_migrations]\n\"gpt-5.5\" = \"gpt-6-sol\"";
    const std::string path = home.codexPath();
    const auto record = [&](const std::string& key, std::string_view event, const std::string& command) {
        return "\n" + CodexHooksFile::recordHeader(path + ":" + key) + "\ntrusted_hash = \"" +
               CodexHooksFile::trustedHash(event, command) + "\"\n";
    };
    const auto ours = [&](std::string_view event) {
        return "'" + std::string(kTool) + "'" + CodexHooksFile::managedArguments(event);
    };
    const std::string groups = kBlock.substr(0, kBlock.find("# <<<"));
    const std::string records = "\n[hooks.state]\n" +
                                record("session_start:0:0", "SessionStart", ours("SessionStart")) +
                                record("user_prompt_submit:0:0", "UserPromptSubmit", ours("UserPromptSubmit")) +
                                record("stop:0:0", "Stop", ours("Stop"));
    struct Case {
        const char* name;
        std::string trusted;   // as Codex leaves the file once the hooks are trusted
        std::string expected;  // after uninstall
    };
    const std::string usersRecord = record("stop:1:0", "Stop", "notify-send 'Codex is done'");
    const std::vector<Case> cases = {
        {"our records alone", start + "\n\n" + groups + records + "# <<< corvane hooks", start},
        {"a record of the user's after ours",
         start + "\n\n" + groups + records + usersRecord + "# <<< corvane hooks" + kUserStopGroup,
         start + "\n\n[hooks.state]\n" + replacingAll(usersRecord, ":stop:1:0", ":stop:0:0") +
             kUserStopGroup.substr(1)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        write(c.trusted);
        ASSERT_TRUE(installer().status().isInstalled());
        installer().uninstall();
        EXPECT_EQ(contents(), c.expected);
        EXPECT_EQ(tomlProblem(path), "");
    }
}

// A file that starts with a byte-order mark keeps it: the hooks are placed as in the file
// without it, status and trust read the file as Codex does, and uninstall gives the file back
// byte for byte.
TEST_F(CodexHookInstallerTest, AByteOrderMarkStaysThroughInstallAndUninstall) {
    const std::string mark = "\xEF\xBB\xBF";
    const std::string userStop = "[[hooks.Stop]]\nhooks = [{ type = \"command\", command = \"say done\" }]\n";
    const std::string trusted =
        userStop + "\n[hooks.state]\n" +
        trustRecord(home.codexPath(), "Stop", 0, CodexHooksFile::trustedHash("Stop", "say done"));
    const std::string crlf = replacingAll("model = \"o3\"\n[tui]\nx = 1", "\n", "\r\n");
    struct Case {
        const char* name;
        std::string text;  // after the mark
        std::string installed;
    };
    const std::vector<Case> cases = {
        {"a key", "model = \"o3\"\n", "model = \"o3\"\n\n" + kBlock},
        {"a group of the user's right after the mark", userStop, userStop + "\n" + kBlock},
        {"the user's group with Codex's record of it", trusted, trusted + "\n" + kBlock},
        {"CR LF without a final line break", crlf,
         crlf + "\r\n\r\n" + replacingAll(withoutFinalBreak(kBlock), "\n", "\r\n")},
        {"nothing after the mark", "", kBlock},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        write(mark + c.text);
        installer().install(kTool);
        EXPECT_EQ(contents(), mark + c.installed);
        EXPECT_TRUE(installer().status().isInstalled());
        EXPECT_EQ(told(installer().trust()), "new new new");
        installer().uninstall();
        EXPECT_EQ(contents(), mark + c.text);
        EXPECT_TRUE(installer().status().isNotInstalled());
    }
}

TEST(CodexHookInstallerBlock, RemovingManagedBlock) {
    struct Case {
        std::string text;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"model = \"o3\"\n\n\n", "model = \"o3\"\n\n\n"},
        {"", ""},
        {kBlock, ""},
        {kBlock + "\n\n", ""},
        {"a = 1"
         "\n" +
             kBlock + "b = 2",
         "a = 1\nb = 2\n"},
        {"# >>> quenfold hooks (managed block — do not edit)\nx\n# <<< corvane hooks\ny = 1\n", "y = 1\n"},
        {"  # >>> corvane hooks (managed block — do not edit)\n",
         "  # >>> corvane hooks (managed block — do not edit)\n"},
        // Where a block goes no blank lines are left behind: the longer run of those around it
        // stays, none at the top of the file.
        {"model = 1\n\n" + kBlock + "\n[tui]\nx = 1\n", "model = 1\n\n[tui]\nx = 1\n"},
        {"model = 1\n\n\n" + kBlock + "\n[tui]\nx = 1\n", "model = 1\n\n\n[tui]\nx = 1\n"},
        {"model = 1\n" + kBlock + "\n \n[tui]\n", "model = 1\n\n \n[tui]\n"},
        {kBlock + "\n\nmodel = 1\n", "model = 1\n"},
        {"\n" + kBlock + "model = 1\n", "\nmodel = 1\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(CodexHookInstaller::removingManagedBlock(c.text), c.expected);
    }
}

TEST(CodexHookInstallerBlock, PlacingKeepsTheFirstGroupOfOursPerEventWhereItStandsAndDropsTheOthers) {
    const std::string old = CodexHookInstaller::managedBlock("/old/place/corvane-hook");
    const std::string user = "model = \"o3\"\n\n";
    const std::string group = "[[hooks.Stop]]\nhooks = [{ type = \"command\", command = \"say done\" }]\n";
    struct Case {
        const char* name;
        std::string text;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"an empty file", "", kBlock},
        // A file whose last line has no line break keeps it so: the block's last line has none.
        {"no block: after a blank line", "model = \"o3\"", "model = \"o3\"\n\n" + withoutFinalBreak(kBlock)},
        {"the same block stays as it is", user + kBlock + "\n" + group, user + kBlock + "\n" + group},
        {"blank lines at the end stay too", user + kBlock + "\n\n", user + kBlock + "\n\n"},
        {"another path: rewritten in place", user + old + "\n" + group, user + kBlock + "\n" + group},
        {"at the end without a final line feed", user + withoutFinalBreak(old), user + withoutFinalBreak(kBlock)},
        {"a later block goes with the blank lines before it",
         user + kBlock + "\n" + group + "\n" + legacyBlock("quenfold-hook") + "\n[tui]\nx = 1\n",
         user + kBlock + "\n" + group + "\n[tui]\nx = 1\n"},
        // The former block's Stop group is the event's first, the user's the second: each keeps
        // its place, and the markers enclose the groups of ours.
        {"a former block first", user + legacyBlock("quenfold-hook") + "\n" + group + "\n" + old,
         user + std::string(CodexHookInstaller::beginMarker) + "\n" +
             kBlock.substr(kBlock.find("[[hooks.Stop]]"), kBlock.find("# <<<") - kBlock.find("[[hooks.Stop]]")) + "\n" +
             group + "\n" +
             kBlock.substr(kBlock.find("[[hooks.SessionStart]]"),
                           kBlock.find("[[hooks.Stop]]") - kBlock.find("[[hooks.SessionStart]]")) +
             "# <<< corvane hooks\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CodexHookInstaller::placingManagedBlock(c.text, kTool), c.expected);
    }
}

TEST(CodexHookInstallerBlock, TheDefaultPathIsInTheHomeFolder) {
    MapEnvironment environment{{"HOME", "/home/dana"}};
    EXPECT_EQ(CodexHookInstaller(std::nullopt, environment).configPath(), "/home/dana/.codex/config.toml");
    EXPECT_EQ(CodexHookInstaller(std::string("/etc/codex.toml"), environment).configPath(), "/etc/codex.toml");
}

// The configuration is read and written through the file interface it is given: a write that
// fails leaves the file as it was, and the error reaches the caller.
TEST(CodexHookInstallerFiles, AFailedWriteLeavesTheConfigurationAsItWas) {
    using testsupport::MemoryFileInterface;
    const std::string path = "/home/dev/.codex/config.toml";
    MemoryFileInterface files;
    files.addFile(path, "model = \"o3\"\n", 0600);
    const MapEnvironment environment{{"HOME", "/home/dev"}};
    CodexHookInstaller installer(std::nullopt, environment, files);
    ASSERT_EQ(installer.configPath(), path);

    files.failInside(MemoryFileInterface::Operation::rename, "/home/dev/.codex", EROFS);
    files.failInside(MemoryFileInterface::Operation::exchange, "/home/dev/.codex", EROFS);
    EXPECT_EQ(testsupport::systemErrorCode([&] { installer.install(kTool); }), EROFS);
    EXPECT_EQ(files.readFile(path), "model = \"o3\"\n");
    EXPECT_TRUE(installer.status().isNotInstalled());

    files.clearFailures();
    installer.install(kTool);
    EXPECT_EQ(files.readFile(path), "model = \"o3\"\n\n" + kBlock);
    files.failInside(MemoryFileInterface::Operation::rename, "/home/dev/.codex", EROFS);
    files.failInside(MemoryFileInterface::Operation::exchange, "/home/dev/.codex", EROFS);
    EXPECT_EQ(testsupport::systemErrorCode([&] { installer.uninstall(); }), EROFS);
    EXPECT_TRUE(installer.status().isInstalled());
}

}  // namespace
}  // namespace corvane
