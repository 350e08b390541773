/*
 * Tests how CodexHooksFile reads a Codex configuration: the hash Codex records when it trusts a
 * hook, how hook groups are sorted into ours, the user's, stray and extended kinds, and the trust
 * it reports for each event. Captured configurations written by Codex after "Trust all" come from
 * `codexCapture`, and each test parses them with `CodexHooksFile::read`. The parsed `records`,
 * `groups` and `markers` are then checked, or turned into a `HookTrust` by `trust` for a list of
 * configuration paths. Hand-built texts cover the corner cases: quoting, line endings, extra
 * handlers and a byte-order mark.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Foundation/Sha256.h"
#include "Installers/CodexHooksFile.h"
#include "Installers/ConfigFiles.h"

namespace corvane {
namespace {

using testsupport::codexCapture;
using testsupport::kCapturedCodexConfig;
using testsupport::kCapturedHookTool;
using testsupport::replacingAll;
using Kind = CodexHooksFile::Group::Kind;
using State = HookTrust::State;

// The command the installer writes for `event`: the captured tool path in single quotes, then the
// fixed `--source codex --event` arguments.
std::string ours(std::string_view event) {
    return "'" + std::string(kCapturedHookTool) + "' --source codex --event " + std::string(event);
}

// Every record Codex wrote after "Trust all", for the hooks the user had and for ours.
TEST(CodexHooksFile, TheHashIsTheOneCodexRecords) {
    struct Case {
        std::string key;  // after the configuration's path
        std::string event;
        std::string command;
    };
    // Each capture lists every record it holds; t3 has a user's "true" Stop group before ours, so
    // ours is group 1 there.
    const std::vector<std::pair<std::string, std::vector<Case>>> captures = {
        {"t3-trusted.toml",
         {{"session_start:0:0", "SessionStart", ours("SessionStart")},
          {"user_prompt_submit:0:0", "UserPromptSubmit", ours("UserPromptSubmit")},
          {"stop:0:0", "Stop", "true"},
          {"stop:1:0", "Stop", ours("Stop")}}},
        {"t4-trusted.toml",
         {{"session_start:0:0", "SessionStart", ours("SessionStart")},
          {"user_prompt_submit:0:0", "UserPromptSubmit", ours("UserPromptSubmit")},
          {"stop:0:0", "Stop", ours("Stop")}}},
        {"t5-trusted.toml",
         {{"pre_tool_use:0:0", "PreToolUse", "true"},
          {"session_start:0:0", "SessionStart", ours("SessionStart")},
          {"user_prompt_submit:0:0", "UserPromptSubmit", ours("UserPromptSubmit")},
          {"stop:0:0", "Stop", ours("Stop")}}},
    };
    for (const auto& [name, records] : captures) {
        SCOPED_TRACE(name);
        const std::string text = codexCapture(name);
        const CodexHooksFile file = CodexHooksFile::read(text);
        // Comparing the count catches records the reader invents or drops, not only wrong hashes.
        EXPECT_EQ(file.records.size(), records.size());
        for (const Case& record : records) {
            SCOPED_TRACE(record.key);
            // A record's key is the configuration's path, a colon, then the snake-cased event and
            // two indices, such as "stop:1:0".
            const auto found = file.records.find(std::string(kCapturedCodexConfig) + ":" + record.key);
            ASSERT_NE(found, file.records.end());
            EXPECT_EQ(found->second.hash, CodexHooksFile::trustedHash(record.event, record.command));
        }
    }
}

// Codex writes the JSON it hashes with serde_json: compact, keys sorted, "/" and non-ASCII
// text as they are, and only the quote, the backslash and control characters escaped (\b \f
// \n \r \t, the others as \u00XX in lower case; DEL is no control character there).
TEST(CodexHooksFile, TheHashedJsonIsWrittenAsCodexWritesIt) {
    // Holds every class of character the escaping rule names: quote, backslash, slash, non-ASCII,
    // the five short escapes, two other control bytes and DEL.
    const std::string command = "say \"done\" \\ /tmp/é 🎉\b\f\n\r\t\x01\x1f\x7f";
    const std::string json =
        "{\"event_name\":\"stop\",\"hooks\":[{\"async\":false,\"command\":"
        R"("say \"done\" \\ /tmp/é 🎉\b\f\n\r\t\u0001\u001f)"
        "\x7f\",\"timeout\":600,\"type\":\"command\"}]}";
    EXPECT_EQ(CodexHooksFile::trustedHash("Stop", command), "sha256:" + Sha256::hexDigest(json));

    // Sorted keys put "matcher" after "hooks", and the time-out passed as 30 replaces the default.
    const std::string withMatcher =
        R"({"event_name":"pre_tool_use","hooks":[{"async":false,"command":"true","timeout":30,"type":"command"}],)"
        R"("matcher":"^Bash$"})";
    EXPECT_EQ(CodexHooksFile::trustedHash("PreToolUse", "true", "^Bash$", 30),
              "sha256:" + Sha256::hexDigest(withMatcher));
}

TEST(CodexHooksFile, EventsAreSpelledInSnakeCase) {
    EXPECT_EQ(CodexHooksFile::snakeCase("SessionStart"), "session_start");
    EXPECT_EQ(CodexHooksFile::snakeCase("UserPromptSubmit"), "user_prompt_submit");
    EXPECT_EQ(CodexHooksFile::snakeCase("Stop"), "stop");
    EXPECT_EQ(CodexHooksFile::snakeCase("PreToolUse"), "pre_tool_use");
}

TEST(CodexHooksFile, TheManagedCommandIsToldByTheToolAndTheEvent) {
    struct Case {
        std::string command;
        bool managed;
    };
    // A managed command is a bare, single-quoted (with '\'' escapes) or double-quoted path ending
    // in corvane-hook or quenfold-hook, followed by exactly these arguments. A shell variable, a
    // wrong suffix, an unclosed quote, a leading command or an empty program each make it
    // unmanaged.
    const std::vector<Case> cases = {
        {"'/home/dev/.corvane/bin/corvane-hook' --source codex --event Stop", true},
        {"'/odd dir/it'\\''s/corvane-hook' --source codex --event Stop", true},
        {"\"/odd dir/corvane-hook\" --source codex --event Stop", true},
        {"/Users/a/.quenfold/bin/quenfold-hook --source codex --event Stop", true},
        {"quenfold-hook --source codex --event Stop", true},
        {"'/home/dev/.corvane/bin/corvane-hook' --source codex --event SessionStart", false},
        {"'/home/dev/.corvane/bin/corvane-hook' --source claude-code --event Stop", false},
        {"'/home/dev/.corvane/bin/corvane-hook' --source codex --event Stop --verbose", false},
        {"true; '/x/corvane-hook' --source codex --event Stop", false},
        {"/x/corvane-hook.old --source codex --event Stop", false},
        {"$HOME/corvane-hook --source codex --event Stop", false},
        {"'/x/corvane-hook --source codex --event Stop", false},
        {" --source codex --event Stop", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        EXPECT_EQ(CodexHooksFile::isManagedCommand(c.command, "Stop"), c.managed);
    }
}

// A group is ours when it is exactly what the installer writes; one that runs the managed
// command beside anything of the user's is told apart; one that is nothing but a handler running
// the tool otherwise is the system's to take out; every other group, between markers or not, is
// the user's.
TEST(CodexHooksFile, GroupsAreOursTheUsersOrOursExtended) {
    // One inline handler running our Stop command, the exact form the installer writes.
    const std::string handler = "hooks = [{ type = \"command\", command = \"" + ours("Stop") + "\" }]\n";
    struct Case {
        std::string name;
        std::string group;
        Kind kind;
    };
    // Comments, blank lines, CRLF endings and a literal string still count as ours. Our tool with
    // the wrong event or arguments is stray. Any extra key, handler or multi-line layout around
    // our command makes the group extended.
    const std::vector<Case> cases = {
        {"as written", handler, Kind::ours},
        {"with a comment and blank lines", "# ours\n" + handler + "\n\n", Kind::ours},
        {"with lines ended by carriage returns too", replacingAll(handler, "\n", "\r\n") + "\r\n", Kind::ours},
        {"as a literal string",
         "hooks = [{ type = \"command\", command = 'quenfold-hook --source codex --event Stop' }]\n", Kind::ours},
        {"the user's", "hooks = [{ type = \"command\", command = \"say done\" }]\n", Kind::other},
        {"another event's command", replacingAll(handler, "event Stop", "event SessionStart"), Kind::stray},
        {"the tool with other arguments", replacingAll(handler, " --source codex", ""), Kind::stray},
        {"with a matcher", handler + "matcher = \"x\"\n", Kind::extended},
        {"with a time-out", replacingAll(handler, "\" }]", "\", timeout = 30 }]"), Kind::extended},
        {"with a second handler", replacingAll(handler, " }]", " }, { type = \"command\", command = \"say done\" }]"),
         Kind::extended},
        {"over several lines", "hooks = [\n  { type = \"command\", command = \"" + ours("Stop") + "\" },\n]\n",
         Kind::extended},
        {"with a handler as a sub-table",
         handler + "[[hooks.Stop.hooks]]\ntype = \"command\"\ncommand = \"say done\"\n", Kind::extended},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The trailing [tui] table ends the group, so each case is read as one group under a
        // header on the first line.
        const std::string text = "[[hooks.Stop]]\n" + c.group + "[tui]\nx = 1\n";
        const CodexHooksFile file = CodexHooksFile::read(text);
        ASSERT_EQ(file.groups.size(), 1u);
        EXPECT_EQ(file.groups[0].kind, c.kind);
        if (c.kind == Kind::ours) {
            EXPECT_TRUE(CodexHooksFile::isManagedCommand(file.groups[0].command, "Stop"));
            // The handler sits one line after the header, or two when the "# ours" comment comes
            // first.
            EXPECT_EQ(file.groups[0].handlerLine, c.group.starts_with("#") ? 2u : 1u);
        }
    }
}

TEST(CodexHooksFile, GroupsAreCountedPerEventOverTheWholeFile) {
    const std::string text = codexCapture("t3-trusted.toml");
    const CodexHooksFile file = CodexHooksFile::read(text);
    // Groups are counted per event across the whole file, so the second Stop group (index 1) is
    // the fourth group read.
    ASSERT_EQ(file.groups.size(), 4u);
    EXPECT_EQ(file.groups[0].event, "Stop");
    EXPECT_EQ(file.groups[0].kind, Kind::other);
    EXPECT_EQ(file.groups[3].event, "Stop");
    EXPECT_EQ(file.groups[3].index, 1u);
    EXPECT_EQ(file.groups[3].kind, Kind::ours);
    EXPECT_EQ(file.groups[3].header, 30u) << "after Codex's records, inside the markers";
    // Two marker lines bound the installer's block; group 3's header at 30 falls between them.
    EXPECT_EQ(file.markers, (std::vector<std::size_t>{11, 32}));
    EXPECT_TRUE(file.hasBeginMarker);
    EXPECT_FALSE(file.recordsInAnotherForm);
}

// The text with the record holding the hash taken out.
std::string withoutRecord(const std::string& text, const std::string& hash) {
    // Finds the exact trusted_hash line, then the nearest "[hooks.state." header before it, and
    // cuts from that header through the end of the hash line.
    const std::size_t value = text.find("trusted_hash = \"" + hash + "\"\n");
    const std::size_t header = text.rfind("[hooks.state.", value);
    return text.substr(0, header) + text.substr(text.find('\n', value) + 1);
}

// Read as Codex wrote them, under the path the file was configured by.
TEST(CodexHooksFile, TrustIsToldPerHookFromTheCapturedRecords) {
    // The hash Codex would record for our Stop command; the stale and removed variants below are
    // made by replacing or deleting it.
    const std::string stopHash = CodexHooksFile::trustedHash("Stop", ours("Stop"));
    const HookTrust::Hook sessionStart{"SessionStart", State::trusted};
    const HookTrust::Hook userPromptSubmit{"UserPromptSubmit", State::trusted};
    for (const std::string name : {"t3-trusted.toml", "t4-trusted.toml", "t5-trusted.toml"}) {
        SCOPED_TRACE(name);
        const std::string text = codexCapture(name);
        const std::vector<std::string> path = {kCapturedCodexConfig};
        EXPECT_EQ(CodexHooksFile::read(text).trust(path),
                  HookTrust(HookTrust::Recorded{{sessionStart, userPromptSubmit, {"Stop", State::trusted}}}));

        // A record whose hash no longer matches the command reports the hook as changed, not as
        // untrusted.
        const std::string stale = replacingAll(text, stopHash, "sha256:" + std::string(64, '0'));
        EXPECT_EQ(CodexHooksFile::read(stale).trust(path),
                  HookTrust(HookTrust::Recorded{{sessionStart, userPromptSubmit, {"Stop", State::changed}}}));

        // With no record at all for Stop, it is reported notTrusted.
        const std::string unrecorded = withoutRecord(text, stopHash);
        EXPECT_EQ(CodexHooksFile::read(unrecorded).trust(path),
                  HookTrust(HookTrust::Recorded{{sessionStart, userPromptSubmit, {"Stop", State::notTrusted}}}));

        // Records of the same file under another name, or of no file at all, are not ours.
        EXPECT_EQ(CodexHooksFile::read(text).trust({"/home/dev/.codex/other.toml"}).events(State::notTrusted),
                  (std::vector<std::string>{"SessionStart", "UserPromptSubmit", "Stop"}));
        // When several configuration paths are given, a record under any one of them is enough,
        // whatever its place in the list.
        EXPECT_EQ(
            CodexHooksFile::read(text).trust({"/elsewhere/config.toml", kCapturedCodexConfig}).events(State::trusted),
            (std::vector<std::string>{"SessionStart", "UserPromptSubmit", "Stop"}));
    }
}

// Codex reads a file that starts with a byte-order mark as if the mark were not there; so does
// the reader, handed the file as it is.
TEST(CodexHooksFile, AByteOrderMarkIsReadAsIfItWereNotThere) {
    const std::vector<std::string> paths = {kCapturedCodexConfig};
    for (const std::string& text :
         {codexCapture("t3-trusted.toml"),
          "[[hooks.Stop]]\nhooks = [{ type = \"command\", command = \"" + ours("Stop") + "\" }]\n"}) {
        SCOPED_TRACE(text);
        // The UTF-8 byte-order mark prepended to both a full capture and a minimal one-group file.
        const std::string marked = "\xEF\xBB\xBF" + text;
        const CodexHooksFile unmarked = CodexHooksFile::read(text);
        const CodexHooksFile file = CodexHooksFile::read(marked);
        // The mark must neither trip the TOML parser nor be reported as a disagreement.
        EXPECT_EQ(file.tomlProblem, std::nullopt);
        EXPECT_EQ(file.disagreesFrom, std::nullopt);
        // Line contents and every derived index must match the unmarked read exactly, so the mark
        // shifts no line numbers.
        EXPECT_EQ(file.toml.lines, unmarked.toml.lines);
        ASSERT_EQ(file.groups.size(), unmarked.groups.size());
        for (std::size_t i = 0; i < file.groups.size(); ++i) {
            EXPECT_EQ(file.groups[i].header, unmarked.groups[i].header);
            EXPECT_EQ(file.groups[i].kind, unmarked.groups[i].kind);
        }
        EXPECT_EQ(file.markers, unmarked.markers);
        EXPECT_EQ(file.records, unmarked.records);
        EXPECT_EQ(file.trust(paths), unmarked.trust(paths));
    }
}

}  // namespace
}  // namespace corvane
