/*
 * Turns a tool name and its JSON input into a short line for one of four moments: asking
 * permission, running, finished or refused. phrase first tries the built-in tools. verbPhrase
 * gives a verb with an object taken from the input, and fixedPhrase gives set texts. Any other
 * tool goes to named, which splits the name into words and reads a leading common verb as a verb
 * phrase, or otherwise wraps the label in Allow, Using or Used. Names of the form
 * mcp__server__tool are parsed into a service and an action, which name and humanizingToolNames
 * also use to show such names in plain words.
 */
#include "Model/ToolPhrase.h"

#include <cstddef>
#include <nlohmann/json.hpp>
#include <set>
#include <unordered_map>
#include <utility>

#include "Foundation/Path.h"
#include "Foundation/Text.h"
#include "Foundation/Url.h"
#include "Foundation/Uuid.h"
#include "Model/PermissionRequest.h"

namespace corvane::ToolPhrase {
namespace {

// Longest run of characters a phrase quotes or shows of the agent's text.
constexpr std::size_t kShownCharacters = 40;

// One verb in the three forms the moments need.
struct Verb {
    std::string_view base;
    std::string_view ongoing;
    std::string_view past;

    // Asking and refused share the base form; only running and finished change the verb.
    std::string_view form(Moment moment) const {
        switch (moment) {
            case Moment::asking:
            case Moment::refused: return base;
            case Moment::running: return ongoing;
            case Moment::finished: return past;
        }
        // Reached only for a value outside the enum.
        return base;
    }

    // "Find files", "Finding files", "Found files": the form, a space and the object.
    std::string line(Moment moment, std::string_view object) const {
        std::string text(form(moment));
        if (!object.empty()) {
            text += ' ';
            text += object;
        }
        // Only the first character is raised, so "look for" with "files" gives "Look for files"
        // and the object keeps its own case.
        return Text::uppercasingFirst(text);
    }
};

// The verbs a tool name may start with to be read as "verb object".
const std::unordered_map<std::string_view, Verb>& commonVerbs() {
    // Built once, on first use. Keys and values are views of string literals, so they stay valid
    // after the local table is gone.
    static const std::unordered_map<std::string_view, Verb> verbs = [] {
        constexpr Verb table[] = {
            {"add", "adding", "added"},
            {"analyze", "analyzing", "analyzed"},
            {"apply", "applying", "applied"},
            {"archive", "archiving", "archived"},
            {"build", "building", "built"},
            {"cancel", "cancelling", "cancelled"},
            {"check", "checking", "checked"},
            {"clear", "clearing", "cleared"},
            {"click", "clicking", "clicked"},
            {"close", "closing", "closed"},
            {"copy", "copying", "copied"},
            {"create", "creating", "created"},
            {"delete", "deleting", "deleted"},
            {"deploy", "deploying", "deployed"},
            {"download", "downloading", "downloaded"},
            {"edit", "editing", "edited"},
            {"enter", "entering", "entered"},
            {"execute", "executing", "executed"},
            {"exit", "exiting", "exited"},
            {"export", "exporting", "exported"},
            {"fetch", "fetching", "fetched"},
            {"find", "finding", "found"},
            {"generate", "generating", "generated"},
            {"get", "getting", "got"},
            {"import", "importing", "imported"},
            {"install", "installing", "installed"},
            {"list", "listing", "listed"},
            {"load", "loading", "loaded"},
            {"merge", "merging", "merged"},
            {"move", "moving", "moved"},
            {"navigate", "navigating", "navigated"},
            {"open", "opening", "opened"},
            {"post", "posting", "posted"},
            {"preview", "previewing", "previewed"},
            {"publish", "publishing", "published"},
            {"query", "querying", "queried"},
            {"read", "reading", "read"},
            {"remove", "removing", "removed"},
            {"rename", "renaming", "renamed"},
            {"reply", "replying", "replied"},
            {"resize", "resizing", "resized"},
            {"restore", "restoring", "restored"},
            {"run", "running", "ran"},
            {"save", "saving", "saved"},
            {"schedule", "scheduling", "scheduled"},
            {"search", "searching", "searched"},
            {"select", "selecting", "selected"},
            {"send", "sending", "sent"},
            {"set", "setting", "set"},
            {"share", "sharing", "shared"},
            {"show", "showing", "showed"},
            {"start", "starting", "started"},
            {"stop", "stopping", "stopped"},
            {"submit", "submitting", "submitted"},
            {"switch", "switching", "switched"},
            {"sync", "syncing", "synced"},
            {"take", "taking", "took"},
            {"type", "typing", "typed"},
            {"update", "updating", "updated"},
            {"upload", "uploading", "uploaded"},
            {"view", "viewing", "viewed"},
            {"write", "writing", "wrote"},
        };
        std::unordered_map<std::string_view, Verb> map;
        for (const Verb& verb : table) map.emplace(verb.base, verb);
        return map;
    }();
    return verbs;
}

// The match is exact and case-sensitive, so "create" is found but "Create" is not; callers pass
// words already lowered by mappedWord.
const Verb* commonVerb(std::string_view word) {
    const auto& verbs = commonVerbs();
    auto found = verbs.find(word);
    return found == verbs.end() ? nullptr : &found->second;
}

// Lower-case words shown in their usual spelling.
const std::unordered_map<std::string_view, std::string_view>& acronyms() {
    // Keys are lower case and are looked up with the lowercased word; the values keep mixed forms
    // such as "iOS" and "IDs".
    static const std::unordered_map<std::string_view, std::string_view> map{
        {"ai", "AI"},   {"api", "API"}, {"csv", "CSV"},   {"db", "DB"},   {"html", "HTML"}, {"id", "ID"},
        {"ids", "IDs"}, {"ios", "iOS"}, {"json", "JSON"}, {"mcp", "MCP"}, {"pdf", "PDF"},   {"pr", "PR"},
        {"prs", "PRs"}, {"sql", "SQL"}, {"ui", "UI"},     {"url", "URL"}, {"urls", "URLs"},
    };
    return map;
}

std::optional<std::string_view> acronym(std::string_view lowercaseWord) {
    const auto& map = acronyms();
    auto found = map.find(lowercaseWord);
    if (found == map.end()) return std::nullopt;
    return found->second;
}

// Puts single spaces between words; an empty range gives an empty string.
std::string joined(std::vector<std::string>::const_iterator first, std::vector<std::string>::const_iterator last) {
    std::string text;
    for (auto word = first; word != last; ++word) {
        if (!text.empty()) text += ' ';
        text += *word;
    }
    return text;
}

std::string joined(const std::vector<std::string>& words) { return joined(words.begin(), words.end()); }

// The input's text under `key`, on one line; nothing when absent, not text, or blank.
std::optional<std::string> text(const nlohmann::json& input, const char* key) {
    // Input that is not an object, or a value that is not a string, gives nothing rather than a
    // phrase built from it.
    if (!input.is_object()) return std::nullopt;
    auto found = input.find(key);
    if (found == input.end() || !found->is_string()) return std::nullopt;
    // Runs of white space collapse so a multi-line value fits on one line; a value that collapses
    // to empty counts as absent.
    std::string value = Text::collapseWhiteSpace(found->get_ref<const std::string&>());
    if (value.empty()) return std::nullopt;
    return value;
}

std::optional<std::string> lastPathComponent(const nlohmann::json& input, const char* key) {
    auto path = text(input, key);
    if (!path) return std::nullopt;
    // Only the last component of the path is shown, not the whole path.
    return Path::lastComponent(*path);
}

// The text is cut to kShownCharacters by Text::truncated before the curly quotes are added around
// it.
std::string curlyQuoted(std::string_view text) { return "“" + Text::truncated(text, kShownCharacters) + "”"; }

// A pattern shown to the user only when it reads as plain words, not as a regular expression.
std::optional<std::string> plainSearch(std::string_view pattern) {
    if (pattern.find_first_of("\\^$*+?()[]{}|") != std::string_view::npos) return std::nullopt;
    // Counting stops at 41. A pattern longer than 40 is hidden rather than cut, so the user never
    // sees part of a search.
    if (Text::graphemeCount(pattern, kShownCharacters + 1) > kShownCharacters) return std::nullopt;
    return curlyQuoted(pattern);
}

std::optional<std::string> webHost(const nlohmann::json& input) {
    auto url = text(input, "url");
    if (!url) return std::nullopt;
    auto host = Url::host(*url);
    if (!host) return std::nullopt;
    if (host->starts_with("www.")) host->erase(0, 4);
    // "www." alone names nothing worth showing.
    if (host->empty()) return std::nullopt;
    return host;
}

// The skill's own name: the last non-empty part between colons ("tools:pdf" -> "pdf").
std::string skillName(const std::string& skill) {
    // Empty parts are passed over, so "tools:pdf:" still gives "pdf". A name with no non-empty
    // part, such as ":", is returned as given.
    std::string_view rest = skill;
    std::string_view last;
    while (!rest.empty()) {
        std::size_t colon = rest.find(':');
        std::string_view part = rest.substr(0, colon);
        if (!part.empty()) last = part;
        if (colon == std::string_view::npos) break;
        rest.remove_prefix(colon + 1);
    }
    return last.empty() ? skill : std::string(last);
}

std::string orElse(std::optional<std::string> value, std::string_view fallback) {
    return value ? std::move(*value) : std::string(fallback);
}

std::optional<std::string> verbPhrase(std::string_view tool, const nlohmann::json& input, Moment moment) {
    // Verbs for the built-in tools, including two-word forms such as "look for" and "look up" that
    // the common table does not hold.
    static constexpr Verb read{"read", "reading", "read"};
    static constexpr Verb edit{"edit", "editing", "edited"};
    static constexpr Verb write{"write", "writing", "wrote"};
    static constexpr Verb lookFor{"look for", "looking for", "looked for"};
    static constexpr Verb search{"search", "searching", "searched"};
    static constexpr Verb list{"list", "listing", "listed"};
    static constexpr Verb update{"update", "updating", "updated"};
    static constexpr Verb check{"check", "checking", "checked"};
    static constexpr Verb use{"use", "using", "used"};
    static constexpr Verb run{"run", "running", "ran"};
    static constexpr Verb lookUp{"look up", "looking up", "looked up"};
    static constexpr Verb switchTo{"switch", "switching", "switched"};
    static constexpr Verb stop{"stop", "stopping", "stopped"};

    // For example, Read at the running moment gives "Reading" and the file's last path component,
    // or "Reading a file" when there is no path.
    if (tool == "Read") return read.line(moment, orElse(lastPathComponent(input, "file_path"), "a file"));
    if (tool == "NotebookRead")
        return read.line(moment, orElse(lastPathComponent(input, "notebook_path"), "a notebook"));
    if (tool == "Write") {
        const Verb& verb = moment == Moment::asking ? edit : write;
        return verb.line(moment, orElse(lastPathComponent(input, "file_path"), "file"));
    }
    if (tool == "Edit" || tool == "MultiEdit")
        return edit.line(moment, orElse(lastPathComponent(input, "file_path"), "file"));
    if (tool == "NotebookEdit")
        return edit.line(moment, orElse(lastPathComponent(input, "notebook_path"), "a notebook"));
    if (tool == "Glob") return lookFor.line(moment, "files");
    if (tool == "Grep") {
        auto pattern = text(input, "pattern");
        auto plain = pattern ? plainSearch(*pattern) : std::nullopt;
        return search.line(moment, plain ? "files for " + *plain : "files");
    }
    if (tool == "LS") return list.line(moment, orElse(lastPathComponent(input, "path"), "a folder"));
    if (tool == "WebFetch") return read.line(moment, orElse(webHost(input), "a web page"));
    if (tool == "WebSearch") {
        auto query = text(input, "query");
        // The query is quoted and cut like every shown text, e.g. "Searching the web for “c++
        // ranges”".
        return search.line(moment, query ? "the web for " + curlyQuoted(*query) : "the web");
    }
    if (tool == "TodoWrite") return update.line(moment, "the to-do list");
    if (tool == "TodoRead") return check.line(moment, "the to-do list");
    if (tool == "Skill") {
        auto skill = text(input, "skill");
        // A skill "tools:pdf" reads "Use the pdf skill" when asking.
        return use.line(moment, skill ? "the " + skillName(*skill) + " skill" : "a skill");
    }
    if (tool == "SlashCommand") {
        auto command = text(input, "command");
        // Only the first word of the command shows: "/review 42" gives "Run /review". A command
        // without a space is shown whole, since find gives npos.
        return run.line(moment, command ? command->substr(0, command->find(' ')) : "a command");
    }
    if (tool == "ToolSearch") return lookUp.line(moment, "tools");
    if (tool == "EnterPlanMode") return switchTo.line(moment, "to planning");
    if (tool == "BashOutput" || tool == "TaskOutput") return check.line(moment, "a background task");
    if (tool == "KillShell" || tool == "KillBash" || tool == "TaskStop") return stop.line(moment, "a background task");
    return std::nullopt;
}

// Four whole texts for tools whose line is not a verb with an object. The refused texts start in
// lower case and, unlike Verb::line, are never capitalised.
struct FixedTexts {
    std::string_view asking;
    std::string_view running;
    std::string_view finished;
    std::string_view refused;

    std::string_view at(Moment moment) const {
        switch (moment) {
            case Moment::asking: return asking;
            case Moment::running: return running;
            case Moment::finished: return finished;
            case Moment::refused: return refused;
        }
        return asking;
    }
};

std::string bashPhrase(const nlohmann::json& input, Moment moment) {
    // A description, when given, is the line at every moment, unchanged.
    if (auto description = text(input, "description")) return *description;
    auto command = text(input, "command");
    // Cut without a mark: the start of a command is enough to recognise it.
    std::optional<std::string> shown;
    if (command) shown = Text::graphemePrefix(*command, kShownCharacters);
    switch (moment) {
        // Asking never shows the command text itself; the other moments show up to
        // kShownCharacters of it.
        case Moment::asking: return "Run shell command";
        case Moment::running: return shown ? "Running: " + *shown : "Running a command";
        case Moment::finished: return shown ? "Ran: " + *shown : "Ran command";
        case Moment::refused: return shown ? *shown : "a shell command";
    }
    return "Run shell command";
}

std::optional<std::string> fixedPhrase(std::string_view tool, const nlohmann::json& input, Moment moment) {
    static constexpr FixedTexts helper{"Start a helper", "Starting a helper", "Helper finished", "starting a helper"};
    static constexpr FixedTexts plan{"Approve the plan", "Sharing the plan", "Shared the plan", "the plan"};
    static constexpr FixedTexts question{"Answer a question", "Asking you a question", "Asked you a question",
                                         "a question"};

    // The shell tool's name comes from shellToolName in the permission request model rather than a
    // literal here.
    if (tool == shellToolName) return bashPhrase(input, moment);
    if (tool == "Task" || tool == "Agent") {
        std::string phrase(helper.at(moment));
        // A Task with the description "scan logs" gives "Starting a helper: scan logs" while
        // running.
        if (auto description = text(input, "description")) phrase += ": " + *description;
        return phrase;
    }
    if (tool == "ExitPlanMode") return std::string(plan.at(moment));
    if (tool == "AskUserQuestion") return std::string(question.at(moment));
    return std::nullopt;
}

// A tool name of the form "mcp__" server "__" tool, read as a service and an action.
struct MCPTool {
    // Only names that start with this prefix are read as MCP tools.
    static constexpr std::string_view prefix = "mcp__";

    std::optional<std::string> service;
    std::vector<std::string> action;

    static std::optional<MCPTool> parse(std::string_view name);
    static std::optional<std::string> serviceFrom(std::string_view server);
    static std::string label(const std::optional<std::string>& service, const std::vector<std::string>& action,
                             std::string_view fallback);
};

std::optional<std::string> MCPTool::serviceFrom(std::string_view server) {
    // An empty server part gives no service. This happens, for example, for
    // "mcp__notion_create_page", which has no second "__".
    if (server.empty()) return std::nullopt;
    // Servers registered under a generated identifier carry no readable name.
    if (Uuid::parse(server)) return std::nullopt;
    // "plugin_acme_github" becomes "github". When there is no second underscore, or it is the last
    // character, the text after "plugin_" is kept whole.
    if (server.starts_with("plugin_")) {
        server.remove_prefix(7);
        // "plugin_" plugin "_" server: the server's own name is what the user knows.
        std::size_t underscore = server.find('_');
        if (underscore != std::string_view::npos && underscore + 1 < server.size())
            server.remove_prefix(underscore + 1);
    }
    // This prefix is dropped too, so "claude_ai_Notion" reads "Notion".
    if (server.starts_with("claude_ai_")) server.remove_prefix(10);
    // The server is split on _, -, space and dot without case splitting, so its capitals stay and
    // only acronyms change: "my_api" gives "My API".
    std::vector<std::string> parts = words(server, false);
    if (parts.empty()) return std::nullopt;
    return Text::uppercasingFirst(joined(parts));
}

std::optional<MCPTool> MCPTool::parse(std::string_view name) {
    if (!name.starts_with(prefix)) return std::nullopt;
    std::string_view rest = name.substr(prefix.size());
    std::string_view server;
    std::string_view toolPart = rest;
    // Only the first "__" splits the name: in "mcp__a__b__c" the server is a and the tool part is
    // "b__c", which words then splits into b and c.
    if (std::size_t separator = rest.find("__"); separator != std::string_view::npos) {
        server = rest.substr(0, separator);
        toolPart = rest.substr(separator + 2);
    }

    MCPTool tool{serviceFrom(server), words(toolPart, true)};
    if (tool.service) {
        // "slack_send_message" on the Slack server says "send message".
        std::set<std::string> serviceWords;
        for (const std::string& word : words(*tool.service, false)) serviceWords.insert(Text::lowercased(word));
        // Dropped in one go: erasing word by word would be quadratic in a long hostile name.
        std::size_t dropped = 0;
        // Leading action words that repeat the service are dropped, but at least one word stays.
        // "slack_send_message" on Slack drops "slack" and leaves "send message", while a tool
        // named just "slack" keeps "slack".
        while (tool.action.size() - dropped >= 2 && serviceWords.contains(Text::lowercased(tool.action[dropped])))
            ++dropped;
        tool.action.erase(tool.action.begin(), tool.action.begin() + static_cast<std::ptrdiff_t>(dropped));
    } else if (tool.action.size() >= 2 && !commonVerb(tool.action[0]) && commonVerb(tool.action[1])) {
        // "notion_create_page": the word before the verb names the service.
        tool.service = Text::uppercasingFirst(tool.action.front());
        tool.action.erase(tool.action.begin());
    } else if (tool.action.empty()) {
        // A name with neither a service nor action words, such as "mcp__" alone, is not read as an
        // MCP tool. A service with an empty action is still kept.
        return std::nullopt;
    }
    return tool;
}

// A service and an action give "Slack: send message"; either one alone is shown alone; with
// neither, the fallback is used.
std::string MCPTool::label(const std::optional<std::string>& service, const std::vector<std::string>& action,
                           std::string_view fallback) {
    std::string words = joined(action);
    if (service) return words.empty() ? *service : *service + ": " + words;
    return words.empty() ? std::string(fallback) : words;
}

// These are the characters humanizingToolNames takes as part of a tool name while scanning text; a
// dot or a space ends the name.
bool isNameCharacter(char c) { return Text::isAsciiLetter(c) || Text::isAsciiDigit(c) || c == '_' || c == '-'; }

// Case tests on one user-perceived character go by its first scalar.
char32_t firstScalar(std::string_view character) {
    // Empty text gives U'\0', which is neither upper nor lower case, so it never causes a split.
    std::u32string scalars = Text::scalars(character);
    return scalars.empty() ? U'\0' : scalars.front();
}

bool hasLetter(std::string_view word) {
    for (char32_t c : Text::scalars(word)) {
        if (Text::isLetter(c)) return true;
    }
    return false;
}

// Acronyms win in both modes. Without case splitting, other words keep their spelling. With it,
// one-character words and mixed-case words are lowered, and all-caps words that contain a letter
// stay as they are: "HTTP" stays, "Send" becomes "send", and "A" becomes "a".
std::string mappedWord(const std::string& word, bool splittingCase) {
    std::string lower = Text::lowercased(word);
    if (auto display = acronym(lower)) return std::string(*display);
    if (!splittingCase) return word;
    if (Text::graphemeCount(word, 2) < 2) return lower;
    if (word == Text::uppercased(word) && hasLetter(word)) return word;
    return lower;
}

}  // namespace

std::vector<std::string> words(std::string_view name, bool splittingCase) {
    std::vector<std::string> characters = Text::graphemes(name);
    std::vector<std::string> found;
    std::string current;
    auto endWord = [&] {
        if (!current.empty()) found.push_back(std::move(current));
        current.clear();
    };
    // Each step looks at one user-perceived character, so a multi-byte letter is never split
    // inside a word.
    for (std::size_t i = 0; i < characters.size(); ++i) {
        const std::string& character = characters[i];
        // Separators end the current word and are dropped; runs of them produce no empty words.
        if (character == "_" || character == "-" || character == " " || character == ".") {
            endWord();
            continue;
        }
        // A capital starts a new word after a lower-case letter or a number ("sendMessage" gives
        // send, message). It also starts one after a capital that is followed by a lower-case
        // letter, which ends an acronym run: "HTTPRequest" gives HTTP, request.
        if (splittingCase && !current.empty() && Text::isUppercase(firstScalar(character))) {
            // The current word is not empty, so the character before this one belongs to it.
            char32_t before = firstScalar(characters[i - 1]);
            bool lowerAfter = i + 1 < characters.size() && Text::isLowercase(firstScalar(characters[i + 1]));
            if (Text::isLowercase(before) || Text::isNumber(before) || (Text::isUppercase(before) && lowerAfter))
                endWord();
        }
        current += character;
    }
    // Flushes the last word, which no separator follows.
    endWord();
    for (std::string& word : found) word = mappedWord(word, splittingCase);
    return found;
}

// Verb phrases are tried before fixed texts; a tool unknown to both gives nothing.
std::optional<std::string> builtIn(std::string_view tool, const nlohmann::json& input, Moment moment) {
    if (auto phrase = verbPhrase(tool, input, moment)) return phrase;
    return fixedPhrase(tool, input, moment);
}

std::string named(std::string_view tool, Moment moment) {
    std::optional<MCPTool> mcp = MCPTool::parse(tool);
    std::string_view base = tool;
    // A trailing "Tool" is dropped only from names of five or more characters, so "Tool" alone
    // stays and "SearchTool" reads "Search". MCP names use their parsed action instead.
    if (base.ends_with("Tool") && Text::graphemeCount(tool, 5) > 4) base.remove_suffix(4);
    std::vector<std::string> parts = mcp ? mcp->action : words(base, true);

    // A leading common verb becomes a verb phrase only when no MCP service was found and an object
    // follows. "CreateIssue" gives "Creating issue" while running, while a lone "Run" or a Slack
    // action stays a label.
    if ((!mcp || !mcp->service) && parts.size() >= 2) {
        if (const Verb* verb = commonVerb(parts.front()))
            return verb->line(moment, joined(parts.begin() + 1, parts.end()));
    }

    // Other names become a label: "mcp__slack__post" asks "Allow Slack: post?", and a non-MCP name
    // such as "Foo" gives "Allow Foo?".
    std::string label = mcp ? MCPTool::label(mcp->service, mcp->action, tool) : Text::uppercasingFirst(joined(parts));
    switch (moment) {
        case Moment::asking: return "Allow " + label + "?";
        case Moment::running: return "Using " + label;
        case Moment::finished: return "Used " + label;
        // The refused moment gets the bare label, with no verb around it.
        case Moment::refused: return label;
    }
    return label;
}

std::string phrase(std::string_view tool, const nlohmann::json& input, Moment moment) {
    // Built-in tools take precedence, so a built-in name is never read through named.
    if (auto phrase = builtIn(tool, input, moment)) return std::move(*phrase);
    return named(tool, moment);
}

std::string name(std::string_view tool) {
    // Names that are not MCP names come back unchanged; MCP names come back as their service and
    // action label.
    if (auto mcp = MCPTool::parse(tool)) return MCPTool::label(mcp->service, mcp->action, "");
    return std::string(tool);
}

// Only the prefix is checked, without parsing the rest of the name as MCPTool::parse does.
bool isMCP(std::string_view text) { return text.starts_with(MCPTool::prefix); }

std::string humanizingToolNames(std::string_view text) {
    std::string result;
    std::size_t position = 0;
    while (true) {
        // Each occurrence of the prefix is extended over name characters. "ran
        // mcp__slack__send_message." becomes "ran Slack: send message.", since the dot ends the
        // name.
        std::size_t start = text.find(MCPTool::prefix, position);
        if (start == std::string_view::npos) break;
        result.append(text.substr(position, start - position));
        std::size_t end = start + MCPTool::prefix.size();
        while (end < text.size() && isNameCharacter(text[end])) ++end;
        std::string_view candidate = text.substr(start, end - start);
        if (auto mcp = MCPTool::parse(candidate)) {
            result += MCPTool::label(mcp->service, mcp->action, "");
        } else {
            // A candidate that parse rejects, such as a bare "mcp__", is copied through as
            // written.
            result.append(candidate);
        }
        position = end;
    }
    // Appends the text after the last match, or the whole text when there is no match.
    result.append(text.substr(position));
    return result;
}

}  // namespace corvane::ToolPhrase
