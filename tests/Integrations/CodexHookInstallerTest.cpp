#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "Foundation/FileSystem.h"
#include "Foundation/ProcessRunner.h"
#include "Foundation/SystemError.h"
#include "Integrations/ClaudeHookInstaller.h"
#include "Integrations/CodexHookInstaller.h"
#include "Integrations/ConfigFileWriter.h"
#include "Integrations/ConfigFiles.h"

namespace corvane {
namespace {

using testsupport::stampOf;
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
    write("model = \"o3\"");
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
    EXPECT_TRUE(codex.status().isInstalled());

    codex.uninstall();
    EXPECT_EQ(contents(), "model = \"o3\"\n");

    write(user + legacyBlock("/Users/a/.quenfold/bin/quenfold-hook"));
    codex.install(kTool);
    EXPECT_EQ(contents(), user + kBlock);
}

TEST_F(CodexHookInstallerTest, OneUninstallRemovesOnlyTheFirstBlock) {
    write(kBlock + legacyBlock("quenfold-hook"));
    auto codex = installer();

    codex.uninstall();

    EXPECT_EQ(contents(), legacyBlock("quenfold-hook"));
    EXPECT_TRUE(codex.status().isInstalled());
}

TEST_F(CodexHookInstallerTest, TheToolMentionedOutsideABlockIsAConflict) {
    for (const std::string text : {"notify = [\"/Users/a/bin/corvane-hook\"]\n", "# quenfold-hook was here\n"}) {
        SCOPED_TRACE(text);
        write(text);
        const HookInstallStatus status = installer().status();
        EXPECT_EQ(status.conflict(), "unmanaged Corvane entries in " + home.codexPath());
    }
    write("model = \"o3\"\n");
    EXPECT_TRUE(installer().status().isNotInstalled());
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
    const std::string body = kBlock.substr(0, kBlock.size() - std::string("# <<< corvane hooks\n").size());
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
    }
}

// Codex runs every block it finds, so an install leaves exactly one, ours, where the first was.
TEST_F(CodexHookInstallerTest, InstallLeavesOneBlockWhenTheFileHeldSeveral) {
    const std::string user = "model = \"o3\"\n\n";
    write(user + legacyBlock("/Users/a/.quenfold/bin/quenfold-hook") + "[tui]\nnotifications = true\n\n" +
          CodexHookInstaller::managedBlock("/old/place/corvane-hook"));

    installer().install(kTool);

    EXPECT_EQ(contents(), user + kBlock + "[tui]\nnotifications = true\n");
    EXPECT_EQ(testsupport::tomlValue(home.codexPath(), "[e['hooks'][0]['command'] for e in d['hooks']['Stop']]"),
              "[\"'/Users/a/.corvane/bin/corvane-hook' --source codex --event Stop\"]");
}

// TOML lets no "[[hooks.Stop]]" follow a "hooks.Stop" the user defined as a table or an inline
// value, and Codex does not start with such a file: the install is refused and nothing written.
TEST_F(CodexHookInstallerTest, UserHooksOfAnotherFormAreNeverJoinedByTheBlock) {
    struct Case {
        std::string text;
        std::string name;
    };
    const std::vector<Case> cases = {
        {"[hooks.Stop]\nhooks = [{ type = \"command\", command = \"say done\" }]\n", "hooks.Stop"},
        {"[ hooks . \"SessionStart\" ]\nx = 1\n", "hooks.SessionStart"},
        {"[hooks]\nStop = [{ hooks = [{ type = \"command\", command = \"say done\" }] }]\n", "hooks.Stop"},
        {"[hooks]\nUserPromptSubmit.hooks = []\n", "hooks.UserPromptSubmit"},
        {"model = \"o3\"\nhooks = { Stop = [] }\n", "hooks"},
        {"hooks = [\n  \"a\",\n]\n", "hooks"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        write(c.text);
        try {
            installer().install(kTool);
            FAIL() << "expected a refusal";
        } catch (const ConfigurationError& error) {
            EXPECT_EQ(std::string(error.what()), home.codexPath() + ": \"" + c.name +
                                                     "\" is already set in a form the managed block cannot add "
                                                     "to, so it is left as it is");
        }
        EXPECT_EQ(contents(), c.text);
    }

    // What TOML allows beside the block: the user's own lists of tables, other hook events,
    // and the words in strings or comments.
    for (const std::string text : {"[[hooks.Stop]]\nhooks = [{ type = \"command\", command = \"say done\" }]\n",
                                   "[hooks]\nNotify = []\n", "# hooks = {}\nnote = \"\"\"\nhooks = 1\n\"\"\"\n",
                                   "[tui]\nhooks = true\n", "args = [\n  \"hooks = 1\",\n]\n"}) {
        SCOPED_TRACE(text);
        write(text);
        installer().install(kTool);
        EXPECT_EQ(tomlProblem(home.codexPath()), "");
    }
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

// Codex keeps its trust in a hook by the hook's position in the file: a record per handler,
// keyed by the file, the event, the group's index among the event's groups and the handler's.
std::string trustRecord(const std::string& file, std::string_view event, int group,
                        std::string_view hash = "\"sha256:0c7d5e1fa2b94c63\"") {
    return "\n[hooks.state." + tomlQuoted(file + ":" + std::string(event) + ":" + std::to_string(group) + ":0") +
           "]\ntrusted_hash = " + std::string(hash) + "\n";
}

const std::string kUserStopGroup =
    "\n[[hooks.Stop]]\nhooks = [{ type = \"command\", command = \"notify-send 'Codex is done'\" }]\n";

// A second install must neither move the block (the user's group after it, and ours, would
// change position and lose Codex's trust) nor rewrite a file that holds what it would write.
TEST_F(CodexHookInstallerTest, InstallingAgainLeavesAFileHoldingTheBlockUntouched) {
    const std::string file = home.codexPath();
    const std::string text = "model = \"o3\"\n\n" + kBlock + kUserStopGroup + trustRecord(file, "SessionStart", 0) +
                             trustRecord(file, "UserPromptSubmit", 0) + trustRecord(file, "Stop", 0) +
                             trustRecord(file, "Stop", 1);
    write(text);
    ASSERT_EQ(tomlProblem(file), "");
    const auto before = stampOf(file);

    installer().install(kTool);

    EXPECT_EQ(contents(), text);
    EXPECT_EQ(stampOf(file), before);
    EXPECT_FALSE(home.folder.exists(".codex/config.toml.corvane.bak"));
}

TEST_F(CodexHookInstallerTest, ABlockThatMustChangeIsRewrittenWhereItStands) {
    const std::string file = home.codexPath();
    const std::string records = trustRecord(file, "SessionStart", 0) + trustRecord(file, "Stop", 1);
    write("model = \"o3\"\n\n" + CodexHookInstaller::managedBlock("/old/place/corvane-hook") + kUserStopGroup +
          records);

    installer().install(kTool);

    EXPECT_EQ(contents(), "model = \"o3\"\n\n" + kBlock + kUserStopGroup + records);
    EXPECT_EQ(tomlProblem(file), "");
    EXPECT_EQ(
        testsupport::tomlValue(file, "[g['hooks'][0]['command'] for g in d['hooks']['Stop']]"),
        "[\"'/Users/a/.corvane/bin/corvane-hook' --source codex --event Stop\", \"notify-send 'Codex is done'\"]");
}

TEST_F(CodexHookInstallerTest, TrustIsToldFromCodexsRecordsOfTheBlocksPositions) {
    const std::string file = home.codexPath();
    // The user's own Stop group comes first, so ours is the event's second group.
    const std::string user =
        "model = \"o3\"\n\n[[hooks.Stop]]\nhooks = [{ type = \"command\", command = \"say hi\" }]\n\n";
    const std::string ours = trustRecord(file, "SessionStart", 0) + trustRecord(file, "UserPromptSubmit", 0);
    struct Case {
        const char* name;
        std::string text;
        HookTrust expected;
    };
    const std::vector<Case> cases = {
        {"no records", user + kBlock, HookTrust::notTrusted},
        {"a record for every handler", user + kBlock + ours + trustRecord(file, "Stop", 1), HookTrust::trustedEarlier},
        {"the record of the user's group is not ours", user + kBlock + ours + trustRecord(file, "Stop", 0),
         HookTrust::notTrusted},
        {"one handler without a record", user + kBlock + ours, HookTrust::notTrusted},
        {"a record without a trusted hash",
         user + kBlock + ours + "\n[hooks.state.\"" + file + ":Stop:1:0\"]\nenabled = true\n", HookTrust::notTrusted},
        {"an empty trusted hash", user + kBlock + ours + trustRecord(file, "Stop", 1, "\"\" # none"),
         HookTrust::notTrusted},
        {"records of another file",
         user + kBlock + trustRecord("/elsewhere/config.toml", "SessionStart", 0) +
             trustRecord("/elsewhere/config.toml", "UserPromptSubmit", 0) +
             trustRecord("/elsewhere/config.toml", "Stop", 1),
         HookTrust::notTrusted},
        {"keys in literal strings",
         user + kBlock + ours + "\n[hooks.state.'" + file + ":Stop:1:0']\ntrusted_hash = 'sha256:0c7d'\n",
         HookTrust::trustedEarlier},
        {"records kept in a form not read here",
         user + kBlock + "\n[hooks]\nstate = { \"" + file + ":Stop:1:0\" = { trusted_hash = \"sha256:0c7d\" } }\n",
         HookTrust::unknown},
        {"two blocks", user + kBlock + "\n" + legacyBlock("quenfold-hook"), HookTrust::unknown},
        {"a block without its Stop group", user + kBlock.substr(0, kBlock.find("[[hooks.Stop]]")), HookTrust::unknown},
        {"no block", user, HookTrust::unknown},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        write(c.text);
        EXPECT_EQ(tomlProblem(file), "");
        EXPECT_EQ(installer().trust(), c.expected);
    }
    FileSystem::removeFile(file);
    home.folder.write(".codex/config.toml/inner", "x");
    EXPECT_EQ(installer().trust(), HookTrust::unknown) << "a file that cannot be read";
}

// The records name the file as Codex resolved it, its name written as a TOML string.
TEST_F(CodexHookInstallerTest, RecordsMayNameTheFileALinkLeadsTo) {
    const std::string real = home.folder.write("my \"dot\" files\\/codex.toml", "");
    const std::string records =
        trustRecord(real, "SessionStart", 0) + trustRecord(real, "UserPromptSubmit", 0) + trustRecord(real, "Stop", 0);
    home.folder.write(real, kBlock + records);
    ASSERT_EQ(tomlProblem(real), "");
    FileSystem::createDirectories(home.path(".codex"));
    ASSERT_EQ(::symlink("../my \"dot\" files\\/codex.toml", home.codexPath().c_str()), 0);

    EXPECT_EQ(installer().trust(), HookTrust::trustedEarlier);
}

TEST_F(CodexHookInstallerTest, ClaudeCodesInstallerNeedsNoTrust) {
    EXPECT_EQ(ClaudeHookInstaller(std::nullopt, home.environment).trust(), HookTrust::notNeeded);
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

TEST(CodexHookInstallerBlock, PlacingTheBlockRewritesTheFirstWhereItStandsAndDropsTheOthers) {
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
        {"no block: after a blank line", "model = \"o3\"", "model = \"o3\"\n\n" + kBlock},
        {"the same block stays as it is", user + kBlock + "\n" + group, user + kBlock + "\n" + group},
        {"blank lines at the end stay too", user + kBlock + "\n\n", user + kBlock + "\n\n"},
        {"another path: rewritten in place", user + old + "\n" + group, user + kBlock + "\n" + group},
        {"at the end without a final line feed", user + old.substr(0, old.size() - 1), user + kBlock},
        {"a later block goes with the blank lines before it",
         user + kBlock + "\n" + group + "\n" + legacyBlock("quenfold-hook") + "\n[tui]\nx = 1\n",
         user + kBlock + "\n" + group + "\n[tui]\nx = 1\n"},
        {"a former block first", user + legacyBlock("quenfold-hook") + "\n" + group + "\n" + old,
         user + kBlock + "\n" + group},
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

}  // namespace
}  // namespace corvane
