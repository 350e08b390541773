#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "Model/ToolPhrase.h"

namespace corvane {
namespace {

using nlohmann::json;
using ToolPhrase::Moment;

// A tool call and its line at each of the four moments.
struct PhraseCase {
    std::string tool;
    json input;
    std::string asking;
    std::string running;
    std::string finished;
    std::string refused;
};

void expectPhrases(const std::vector<PhraseCase>& cases) {
    for (const PhraseCase& c : cases) {
        SCOPED_TRACE(c.tool + " " + c.input.dump());
        EXPECT_EQ(ToolPhrase::phrase(c.tool, c.input, Moment::asking), c.asking);
        EXPECT_EQ(ToolPhrase::phrase(c.tool, c.input, Moment::running), c.running);
        EXPECT_EQ(ToolPhrase::phrase(c.tool, c.input, Moment::finished), c.finished);
        EXPECT_EQ(ToolPhrase::phrase(c.tool, c.input, Moment::refused), c.refused);
    }
}

std::string repeated(std::string_view unit, std::size_t count) {
    std::string text;
    for (std::size_t i = 0; i < count; ++i) text += unit;
    return text;
}

TEST(ToolPhraseTest, AgentToolsWithVerbAndObject) {
    expectPhrases({
        {"Read", json::parse(R"({"file_path": "/Users/ana/project/Sources/main.swift", "offset": 10, "limit": 40})"),
         "Read main.swift", "Reading main.swift", "Read main.swift", "Read main.swift"},
        {"Read", json::object(), "Read a file", "Reading a file", "Read a file", "Read a file"},
        {"NotebookRead", json::parse(R"({"notebook_path": "/work/analysis.ipynb"})"), "Read analysis.ipynb",
         "Reading analysis.ipynb", "Read analysis.ipynb", "Read analysis.ipynb"},
        {"NotebookRead", json::object(), "Read a notebook", "Reading a notebook", "Read a notebook", "Read a notebook"},
        {"Write", json::parse(R"({"file_path": "/tmp/notes/a.md", "content": "# Notes\n"})"), "Edit a.md",
         "Writing a.md", "Wrote a.md", "Write a.md"},
        {"Write", json::parse(R"({"content": "orphan"})"), "Edit file", "Writing file", "Wrote file", "Write file"},
        {"Edit",
         json::parse(
             R"({"file_path": "/repo/Sources/App.swift", "old_string": "let a = 1", "new_string": "let a = 2", "replace_all": false})"),
         "Edit App.swift", "Editing App.swift", "Edited App.swift", "Edit App.swift"},
        {"Edit", json::object(), "Edit file", "Editing file", "Edited file", "Edit file"},
        {"MultiEdit",
         json::parse(
             R"({"file_path": "/repo/README.md", "edits": [{"old_string": "a", "new_string": "b"}, {"old_string": "c", "new_string": "d"}]})"),
         "Edit README.md", "Editing README.md", "Edited README.md", "Edit README.md"},
        {"MultiEdit", json::object(), "Edit file", "Editing file", "Edited file", "Edit file"},
        {"NotebookEdit",
         json::parse(R"json({"notebook_path": "/work/model.ipynb", "cell_id": "c1", "new_source": "print(1)"})json"),
         "Edit model.ipynb", "Editing model.ipynb", "Edited model.ipynb", "Edit model.ipynb"},
        {"NotebookEdit", json::object(), "Edit a notebook", "Editing a notebook", "Edited a notebook",
         "Edit a notebook"},
        {"Glob", json::parse(R"({"pattern": "**/*.swift", "path": "/repo"})"), "Look for files", "Looking for files",
         "Looked for files", "Look for files"},
        {"Grep", json::parse(R"({"pattern": "TODO", "path": "/repo", "output_mode": "content"})"),
         "Search files for “TODO”", "Searching files for “TODO”", "Searched files for “TODO”",
         "Search files for “TODO”"},
        {"Grep", json::object(), "Search files", "Searching files", "Searched files", "Search files"},
        {"LS", json::parse(R"({"path": "/repo/Sources/"})"), "List Sources", "Listing Sources", "Listed Sources",
         "List Sources"},
        {"LS", json::object(), "List a folder", "Listing a folder", "Listed a folder", "List a folder"},
        {"WebFetch", json::parse(R"({"url": "https://docs.swift.org/swift-book/", "prompt": "Summarise the chapter"})"),
         "Read docs.swift.org", "Reading docs.swift.org", "Read docs.swift.org", "Read docs.swift.org"},
        {"WebFetch", json::object(), "Read a web page", "Reading a web page", "Read a web page", "Read a web page"},
        {"WebSearch", json::parse(R"({"query": "swift concurrency", "allowed_domains": ["swift.org"]})"),
         "Search the web for “swift concurrency”", "Searching the web for “swift concurrency”",
         "Searched the web for “swift concurrency”", "Search the web for “swift concurrency”"},
        {"WebSearch", json::object(), "Search the web", "Searching the web", "Searched the web", "Search the web"},
        {"TodoWrite",
         json::parse(
             R"({"todos": [{"content": "Write tests", "status": "in_progress", "activeForm": "Writing tests"}]})"),
         "Update the to-do list", "Updating the to-do list", "Updated the to-do list", "Update the to-do list"},
        {"TodoRead", json::object(), "Check the to-do list", "Checking the to-do list", "Checked the to-do list",
         "Check the to-do list"},
        {"Skill", json::parse(R"({"skill": "tools:pdf"})"), "Use the pdf skill", "Using the pdf skill",
         "Used the pdf skill", "Use the pdf skill"},
        {"Skill", json::object(), "Use a skill", "Using a skill", "Used a skill", "Use a skill"},
        {"SlashCommand", json::parse(R"({"command": "/review-pr 123 --strict"})"), "Run /review-pr",
         "Running /review-pr", "Ran /review-pr", "Run /review-pr"},
        {"SlashCommand", json::object(), "Run a command", "Running a command", "Ran a command", "Run a command"},
        {"ToolSearch", json::parse(R"({"query": "github"})"), "Look up tools", "Looking up tools", "Looked up tools",
         "Look up tools"},
        {"EnterPlanMode", json::object(), "Switch to planning", "Switching to planning", "Switched to planning",
         "Switch to planning"},
    });
}

TEST(ToolPhraseTest, BackgroundTaskTools) {
    std::vector<PhraseCase> cases;
    for (std::string tool : {"BashOutput", "TaskOutput"}) {
        cases.push_back({tool, json::parse(R"({"bash_id": "shell_1"})"), "Check a background task",
                         "Checking a background task", "Checked a background task", "Check a background task"});
    }
    for (std::string tool : {"KillShell", "KillBash", "TaskStop"}) {
        cases.push_back({tool, json::parse(R"({"shell_id": "shell_1"})"), "Stop a background task",
                         "Stopping a background task", "Stopped a background task", "Stop a background task"});
    }
    expectPhrases(cases);
}

TEST(ToolPhraseTest, AgentToolsWithFixedTexts) {
    expectPhrases({
        {"Bash", json::parse(R"({"command": "npm test", "description": "Run the test suite"})"), "Run the test suite",
         "Run the test suite", "Run the test suite", "Run the test suite"},
        {"Bash", json::parse(R"({"command": "git status"})"), "Run shell command", "Running: git status",
         "Ran: git status", "git status"},
        {"Bash", json::object(), "Run shell command", "Running a command", "Ran command", "a shell command"},
        {"Task",
         json::parse(
             R"({"description": "scan the repo", "prompt": "List every TODO", "subagent_type": "general-purpose"})"),
         "Start a helper: scan the repo", "Starting a helper: scan the repo", "Helper finished: scan the repo",
         "starting a helper: scan the repo"},
        {"Task", json::object(), "Start a helper", "Starting a helper", "Helper finished", "starting a helper"},
        {"Agent", json::parse(R"({"description": "review the diff"})"), "Start a helper: review the diff",
         "Starting a helper: review the diff", "Helper finished: review the diff",
         "starting a helper: review the diff"},
        {"ExitPlanMode", json::parse(R"({"plan": "1. Add tests\n2. Fix the bug"})"), "Approve the plan",
         "Sharing the plan", "Shared the plan", "the plan"},
        {"AskUserQuestion",
         json::parse(R"({"questions": [{"question": "Which database?", "header": "DB", "multiSelect": false,
                          "options": [{"label": "SQLite", "description": "Local file"}]}]})"),
         "Answer a question", "Asking you a question", "Asked you a question", "a question"},
    });
}

TEST(ToolPhraseTest, BashDescriptionIsOneLine) {
    json input = {{"command", "make"}, {"description", "Install deps\nthen build\r\n\t and test  "}};
    for (Moment moment : {Moment::asking, Moment::running, Moment::finished, Moment::refused}) {
        EXPECT_EQ(ToolPhrase::phrase("Bash", input, moment), "Install deps then build and test");
    }
}

TEST(ToolPhraseTest, BashCommandShowsItsFirstFortyCharactersWithoutMark) {
    std::string command = repeated("abcdefghij", 10);
    json input = {{"command", command}};
    EXPECT_EQ(ToolPhrase::phrase("Bash", input, Moment::running), "Running: " + command.substr(0, 40));
    EXPECT_EQ(ToolPhrase::phrase("Bash", input, Moment::finished), "Ran: " + command.substr(0, 40));
    EXPECT_EQ(ToolPhrase::phrase("Bash", input, Moment::refused), command.substr(0, 40));
    EXPECT_EQ(ToolPhrase::phrase("Bash", input, Moment::asking), "Run shell command");

    // Characters, not bytes: 45 flags of two scalars each are cut after the 40th.
    std::string flags = repeated("🇪🇸", 45);
    EXPECT_EQ(ToolPhrase::phrase("Bash", json{{"command", flags}}, Moment::refused), repeated("🇪🇸", 40));

    // A multi-line command is shown on one line.
    EXPECT_EQ(ToolPhrase::phrase("Bash", json{{"command", "cd /repo &&\n  make test"}}, Moment::running),
              "Running: cd /repo && make test");
}

TEST(ToolPhraseTest, UnusableInputValuesCountAsAbsent) {
    struct Case {
        const char* name;
        json input;
    };
    const Case cases[] = {
        {"no input", json()},
        {"input not an object", json("/tmp/a.md")},
        {"value not text", json{{"file_path", 42}}},
        {"value null", json{{"file_path", nullptr}}},
        {"value blank", json{{"file_path", " \n\t "}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ToolPhrase::phrase("Read", c.input, Moment::running), "Reading a file");
        EXPECT_EQ(ToolPhrase::phrase("Write", c.input, Moment::asking), "Edit file");
    }
    EXPECT_EQ(ToolPhrase::phrase("Bash", json{{"description", "  "}, {"command", "ls"}}, Moment::asking),
              "Run shell command");
}

TEST(ToolPhraseTest, PathObjectIsTheLastComponent) {
    struct Case {
        const char* path;
        const char* expected;
    };
    const Case cases[] = {
        {"/tmp/notes/a.md", "Reading a.md"},   {"README.md", "Reading README.md"},
        {"/repo/Sources/", "Reading Sources"}, {"  /repo/My Notes/draft one.txt  ", "Reading draft one.txt"},
        {"/repo/.env", "Reading .env"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(ToolPhrase::phrase("Read", json{{"file_path", c.path}}, Moment::running), c.expected);
    }
}

TEST(ToolPhraseTest, GrepShowsOnlyPlainPatterns) {
    auto running = [](const std::string& pattern) {
        return ToolPhrase::phrase("Grep", json{{"pattern", pattern}, {"path", "/repo"}}, Moment::running);
    };
    EXPECT_EQ(running("TODO"), "Searching files for “TODO”");
    EXPECT_EQ(running("TODO.*"), "Searching files");
    EXPECT_EQ(running("main.swift"), "Searching files for “main.swift”");
    EXPECT_EQ(running(repeated("a", 40)), "Searching files for “" + repeated("a", 40) + "”");
    EXPECT_EQ(running(repeated("a", 41)), "Searching files");
    for (char special : std::string("\\^$*+?()[]{}|")) {
        std::string pattern = std::string("fix") + special + "me";
        SCOPED_TRACE(pattern);
        EXPECT_EQ(running(pattern), "Searching files");
    }
}

TEST(ToolPhraseTest, WebSearchQuotesAtMostFortyCharacters) {
    std::string query = repeated("0123456789", 5);
    EXPECT_EQ(ToolPhrase::phrase("WebSearch", json{{"query", query}}, Moment::running),
              "Searching the web for “" + query.substr(0, 40) + "…”");
    std::string forty = repeated("0123456789", 4);
    EXPECT_EQ(ToolPhrase::phrase("WebSearch", json{{"query", forty}}, Moment::asking),
              "Search the web for “" + forty + "”");
}

TEST(ToolPhraseTest, WebFetchNamesTheHost) {
    struct Case {
        const char* url;
        const char* expected;
    };
    const Case cases[] = {
        {"https://www.example.com/docs?page=2", "Reading example.com"},
        {"https://ana:secret@api.github.com:443/repos", "Reading api.github.com"},
        {"https://WWW.Example.com/", "Reading WWW.Example.com"},
        {"http://[::1]:8080/status", "Reading ::1"},
        {"docs", "Reading a web page"},
        {"example.com/docs", "Reading a web page"},
        {"file:///tmp/page.html", "Reading a web page"},
        {"https://www./", "Reading a web page"},
        {"https://exa mple.com/", "Reading a web page"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        EXPECT_EQ(ToolPhrase::phrase("WebFetch", json{{"url", c.url}, {"prompt", "Summarise"}}, Moment::running),
                  c.expected);
    }
}

TEST(ToolPhraseTest, SkillNameIsThePartAfterTheLastColon) {
    struct Case {
        const char* skill;
        const char* expected;
    };
    const Case cases[] = {
        {"tools:pdf", "Use the pdf skill"},  {"pdf", "Use the pdf skill"}, {"plugin:tools:xlsx", "Use the xlsx skill"},
        {"tools:pdf:", "Use the pdf skill"}, {":::", "Use the ::: skill"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.skill);
        EXPECT_EQ(ToolPhrase::phrase("Skill", json{{"skill", c.skill}}, Moment::asking), c.expected);
    }
}

TEST(ToolPhraseTest, BuiltInToolNamesAreExact) {
    EXPECT_EQ(ToolPhrase::builtIn("read", json{{"file_path", "/a"}}, Moment::asking), std::nullopt);
    EXPECT_EQ(ToolPhrase::builtIn("bash", json::object(), Moment::asking), std::nullopt);
    EXPECT_EQ(ToolPhrase::phrase("bash", json::object(), Moment::asking), "Allow Bash?");
    EXPECT_EQ(ToolPhrase::builtIn("Read", json{{"file_path", "/a"}}, Moment::asking), "Read a");
}

TEST(ToolPhraseTest, PhraseIsBuiltInElseNamed) {
    const std::string tools[] = {"Read", "Bash", "Task", "FooBar", "mcp__tracker__create_issue"};
    json input = {{"file_path", "/tmp/a.md"}, {"command", "ls"}};
    for (const std::string& tool : tools) {
        for (Moment moment : {Moment::asking, Moment::running, Moment::finished, Moment::refused}) {
            SCOPED_TRACE(tool);
            auto builtIn = ToolPhrase::builtIn(tool, input, moment);
            EXPECT_EQ(ToolPhrase::phrase(tool, input, moment), builtIn ? *builtIn : ToolPhrase::named(tool, moment));
        }
    }
}

TEST(ToolPhraseTest, OtherToolsAreNamedFromTheirName) {
    const std::string uuid = "3F2504E0-4F89-11D3-9A0C-0305E82C3301";
    expectPhrases({
        {"FooBar", json::object(), "Allow Foo bar?", "Using Foo bar", "Used Foo bar", "Foo bar"},
        {"Tool", json::object(), "Allow Tool?", "Using Tool", "Used Tool", "Tool"},
        {"CreateIssueTool", json::object(), "Create issue", "Creating issue", "Created issue", "Create issue"},
        {"GetPRComments", json::object(), "Get PR comments", "Getting PR comments", "Got PR comments",
         "Get PR comments"},
        {"write_json_file", json::object(), "Write JSON file", "Writing JSON file", "Wrote JSON file",
         "Write JSON file"},
        {"ParseXMLTool", json::object(), "Allow Parse XML?", "Using Parse XML", "Used Parse XML", "Parse XML"},
        {"Search", json::object(), "Allow Search?", "Using Search", "Used Search", "Search"},
        {"mcp__tracker__create_issue", json::object(), "Allow Tracker: create issue?", "Using Tracker: create issue",
         "Used Tracker: create issue", "Tracker: create issue"},
        {"mcp__slack__slack_send_message", json::object(), "Allow Slack: send message?", "Using Slack: send message",
         "Used Slack: send message", "Slack: send message"},
        {"mcp__" + uuid + "__create_issue", json::object(), "Create issue", "Creating issue", "Created issue",
         "Create issue"},
        {"mcp__" + uuid + "__notion_create_page", json::object(), "Allow Notion: create page?",
         "Using Notion: create page", "Used Notion: create page", "Notion: create page"},
        {"mcp__" + uuid + "__screenshot", json::object(), "Allow screenshot?", "Using screenshot", "Used screenshot",
         "screenshot"},
        {"mcp__github__", json::object(), "Allow Github?", "Using Github", "Used Github", "Github"},
        {"mcp__", json::object(), "Allow MCP?", "Using MCP", "Used MCP", "MCP"},
    });
}

TEST(ToolPhraseTest, ReadableNames) {
    struct Case {
        std::string tool;
        std::string expected;
    };
    const Case cases[] = {
        {"mcp__plugin_tracker_tracker__list_prs", "Tracker: list PRs"},
        {"Bash", "Bash"},
        {"CreateIssueTool", "CreateIssueTool"},
        {"mcp__tracker__create_issue", "Tracker: create issue"},
        {"mcp__claude_ai_Linear__list_issues", "Linear: list issues"},
        {"mcp__claude_ai_Google_Drive__search", "Google Drive: search"},
        {"mcp__plugin_foo_", "plugin foo"},  // no "__": the whole rest is the tool part
        {"mcp__plugin_foo___run", "Foo: run"},
        {"mcp__plugin_tracker__sync", "Tracker: sync"},
        {"mcp__github_api__get_pr", "Github API: get PR"},
        {"mcp__slack__slack", "Slack: slack"},
        {"mcp__slack__", "Slack"},
        {"mcp__3f2504e0-4f89-11d3-9a0c-0305e82c3301__create_issue", "create issue"},
        {"mcp__3f2504e0-4f89-11d3-9a0c-0305e82c3301__", "mcp__3f2504e0-4f89-11d3-9a0c-0305e82c3301__"},
        {"mcp__", "mcp__"},
        {"mcp__x", "x"},
        {"MCP__tracker__create_issue", "MCP__tracker__create_issue"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tool);
        EXPECT_EQ(ToolPhrase::name(c.tool), c.expected);
    }
}

TEST(ToolPhraseTest, LongMCPNamesAreReadInOnePass) {
    // A server can name its tools as it likes; a name of many words that repeat the service's
    // name must not cost more than a few passes over it.
    std::string tool = "mcp__tracker__";
    for (int i = 0; i < 50000; ++i) tool += "tracker_";
    EXPECT_EQ(ToolPhrase::name(tool + "sync"), "Tracker: sync");
    EXPECT_EQ(ToolPhrase::humanizingToolNames("use " + tool + "list_prs now"), "use Tracker: list PRs now");
}

TEST(ToolPhraseTest, IsMCPIsACaseSensitivePrefixTest) {
    EXPECT_TRUE(ToolPhrase::isMCP("mcp__tracker__create_issue"));
    EXPECT_TRUE(ToolPhrase::isMCP("mcp__"));
    EXPECT_FALSE(ToolPhrase::isMCP("MCP__tracker__create_issue"));
    EXPECT_FALSE(ToolPhrase::isMCP("mcp_tracker"));
    EXPECT_FALSE(ToolPhrase::isMCP(""));
    EXPECT_FALSE(ToolPhrase::isMCP("Bash"));
}

TEST(ToolPhraseTest, HumanizingToolNamesReplacesOnlyTheNames) {
    struct Case {
        std::string text;
        std::string expected;
    };
    const Case cases[] = {
        {"Claude needs your permission to use mcp__tracker__create_issue, then it will continue",
         "Claude needs your permission to use Tracker: create issue, then it will continue"},
        {"Claude is waiting for your input", "Claude is waiting for your input"},
        {"mcp__a__list_items and mcp__b__get_item.", "A: list items and B: get item."},
        {"see mcp__ for details", "see mcp__ for details"},
        {"use mcp__tracker__create_issue—now", "use Tracker: create issue—now"},
        {"(mcp__plugin_tracker_tracker__list_prs)", "(Tracker: list PRs)"},
        {"mcp__tracker__create-issue!", "Tracker: create issue!"},
        {"", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ToolPhrase::humanizingToolNames(c.text), c.expected);
    }
}

TEST(ToolPhraseTest, WordsOfAName) {
    using Words = std::vector<std::string>;
    struct Case {
        std::string name;
        bool splittingCase;
        Words expected;
    };
    const Case cases[] = {
        {"XMLParser", true, {"XML", "parser"}},
        {"XMLParser", false, {"XMLParser"}},
        {"loadXMLFeed", true, {"load", "XML", "feed"}},
        {"page2Title", true, {"page2", "title"}},
        {"get_user-ids.v2", true, {"get", "user", "IDs", "v2"}},
        {"get_user-ids.v2", false, {"get", "user", "IDs", "v2"}},
        {"my_json_Tool", false, {"my", "JSON", "Tool"}},
        {"__a..b--", true, {"a", "b"}},
        {"A", true, {"a"}},
        {"HTTP", true, {"HTTP"}},
        {"iOSApp", true, {"i", "OS", "app"}},
        {"IosApp", true, {"iOS", "app"}},
        {"ÉcoleNormale", true, {"école", "normale"}},
        {"42", true, {"42"}},
        {"", true, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name + (c.splittingCase ? " (splitting case)" : ""));
        EXPECT_EQ(ToolPhrase::words(c.name, c.splittingCase), c.expected);
    }
}

}  // namespace
}  // namespace corvane
