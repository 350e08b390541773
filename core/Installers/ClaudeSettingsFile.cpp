#include "Installers/ClaudeSettingsFile.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "Foundation/Json.h"
#include "Foundation/Locations.h"
#include "Foundation/Path.h"
#include "Foundation/Text.h"
#include "Installers/ConfigFileWriter.h"
#include "Installers/HookCommand.h"
#include "Installers/HookInstaller.h"
#include "Installers/JsonTextEdit.h"

namespace corvane::ClaudeSettingsFile {

std::string defaultPath(const Environment& environment) {
    return Path::join(Locations::claudeFolder(environment), Locations::kClaudeSettingsFile);
}

nlohmann::json read(const std::string& path, const FileInterface& files) { return parse(path, files.readFile(path)); }

namespace {

// Where a text stops being JSON: the line and column (from 1, the column in characters) of the
// first character the parser could not take, or of the end of the text where it ended too soon.
struct TextPosition {
    std::size_t line = 1;
    std::size_t column = 1;
};

class ErrorPosition final : public nlohmann::json_sax<nlohmann::json> {
public:
    bool null() override { return true; }
    bool boolean(bool) override { return true; }
    bool number_integer(number_integer_t) override { return true; }
    bool number_unsigned(number_unsigned_t) override { return true; }
    bool number_float(number_float_t, const string_t&) override { return true; }
    bool string(string_t&) override { return true; }
    bool binary(binary_t&) override { return true; }
    bool start_object(std::size_t) override { return true; }
    bool key(string_t&) override { return true; }
    bool end_object() override { return true; }
    bool start_array(std::size_t) override { return true; }
    bool end_array() override { return true; }
    bool parse_error(std::size_t position, const std::string& lastToken, const nlohmann::detail::exception&) override {
        read = position;
        // What the parser read since the start of the last string, number or literal, each
        // control character in it shown as "<U+XXXX>": counted as it stands in the text.
        tokenLength = 0;
        for (std::size_t i = 0; i < lastToken.size(); ++i, ++tokenLength)
            if (lastToken.compare(i, 3, "<U+") == 0 && i + 7 < lastToken.size() && lastToken[i + 7] == '>') i += 7;
        return false;
    }

    std::optional<std::size_t> read;  // how many bytes the parser had read when it stopped
    std::size_t tokenLength = 0;
};

// Where the string, number or word ending at `read` begins, when the parser's last `length` bytes
// are that one token; else `read - 1`, the character it could not take after what it took.
std::size_t tokenStart(std::string_view text, std::size_t read, std::size_t length) {
    if (length == 0 || length > read) return read - 1;
    const std::size_t start = read - length;
    const std::string_view token = text.substr(start, length);
    if (token.front() == '"') {
        // One string, or a string and what follows it.
        for (std::size_t i = 1; i < token.size(); ++i) {
            if (token[i] == '\\') {
                ++i;
            } else if (token[i] == '"') {
                return i + 1 == token.size() ? start : read - 1;
            }
        }
        return start;
    }
    const bool word = std::all_of(token.begin(), token.end(), [](char c) {
        return Text::isAsciiDigit(c) || Text::isAsciiLetter(c) || c == '-' || c == '+' || c == '.';
    });
    return word ? start : read - 1;
}

// The line and column (see TextPosition) of the character at byte `at`.
TextPosition positionOf(std::string_view text, std::size_t at) {
    const std::string_view before = text.substr(0, at);
    const std::size_t lineStart = before.rfind('\n') == std::string_view::npos ? 0 : before.rfind('\n') + 1;
    return TextPosition{static_cast<std::size_t>(std::count(before.begin(), before.end(), '\n')) + 1,
                        Text::scalars(before.substr(lineStart)).size() + 1};
}

std::optional<TextPosition> whereNotJson(std::string_view text) {
    ErrorPosition error;
    nlohmann::json::sax_parse(text.begin(), text.end(), &error);
    if (!error.read) return std::nullopt;
    // The end of the text, where it ends too soon; the bracket, comma or colon where one is out
    // of place; else the start of the string, number or word the parser could not take.
    const std::size_t read = *error.read;
    std::size_t at = text.size();
    if (read == 0)
        at = 0;
    else if (read <= text.size() && std::string_view("{}[],:").find(text[read - 1]) != std::string_view::npos)
        at = read - 1;
    else if (read <= text.size())
        at = tokenStart(text, read, error.tokenLength);
    return positionOf(text, at);
}

// Why contents that are there cannot be used as the settings: where (when it can be told) and
// what is wrong, and what the installers do about it.
struct Refusal {
    std::optional<TextPosition> at;
    std::string what;
    std::string outcome;
};

std::optional<Refusal> refusal(const std::string& contents, nlohmann::json& settings) {
    // Where the brackets nest too deep, the first that does is named.
    if (const std::optional<std::size_t> deep = Json::tooDeepAt(contents))
        return Refusal{positionOf(contents, *deep), "nests deeper than " + std::to_string(Json::kMaxDepth) + " levels",
                       "so nothing was changed"};
    try {
        settings = Json::parse(contents);
    } catch (const DecodeError& error) {
        if (const std::optional<TextPosition> at = whereNotJson(contents))
            return Refusal{at, "is not valid JSON", "so nothing was changed"};
        return Refusal{std::nullopt, error.what(), ""};
    }
    // The shared reader turns half of a surrogate pair into U+FFFD; written back, that would
    // change the user's text, so only settings the strict parser takes as they are are used.
    if (!nlohmann::json::accept(contents))
        return Refusal{std::nullopt, "the settings hold an escaped lone surrogate", "so they are left as they are"};
    if (!settings.is_object())
        return Refusal{std::nullopt, "the settings are not a JSON object", "so they are left as they are"};
    return std::nullopt;
}

}  // namespace

nlohmann::json parse(const std::string& path, const std::optional<std::string>& contents) {
    if (!contents || contents->empty()) return nlohmann::json::object();
    nlohmann::json settings;
    if (const std::optional<Refusal> refused = refusal(*contents, settings)) {
        std::string text = path + ": ";
        if (refused->at)
            text +=
                "line " + std::to_string(refused->at->line) + ", column " + std::to_string(refused->at->column) + " ";
        text += refused->what;
        if (!refused->outcome.empty()) text += ", " + refused->outcome;
        throw ConfigurationError(text);
    }
    return settings;
}

std::optional<std::string> unreadable(const std::string& path, const std::optional<std::string>& contents) {
    if (!contents || contents->empty()) return std::nullopt;
    nlohmann::json settings;
    const std::optional<Refusal> refused = refusal(*contents, settings);
    if (!refused) return std::nullopt;
    if (!refused->at) return path + ": " + refused->what;
    return "line " + std::to_string(refused->at->line) + ", column " + std::to_string(refused->at->column) + " of " +
           path + " " + refused->what;
}

bool isArrayOfObjects(const nlohmann::json& value) {
    return value.is_array() &&
           std::all_of(value.begin(), value.end(), [](const nlohmann::json& e) { return e.is_object(); });
}

bool isManagedHook(const nlohmann::json& hook) {
    auto command = hook.find("command");
    return command != hook.end() && command->is_string() &&
           HookCommand::isHookCommand(command->get_ref<const std::string&>());
}

bool isManagedGroup(const nlohmann::json& group) {
    if (!group.is_object()) return false;
    auto hooks = group.find("hooks");
    if (hooks == group.end() || !isArrayOfObjects(*hooks)) return false;
    return std::any_of(hooks->begin(), hooks->end(), isManagedHook);
}

bool holdsCorvaneEntries(const nlohmann::json& settings) {
    if (!settings.is_object()) return false;
    if (auto hooks = settings.find("hooks"); hooks != settings.end() && hooks->is_object())
        for (const auto& [event, groups] : hooks->items())
            if (isArrayOfObjects(groups) && std::any_of(groups.begin(), groups.end(), isManagedGroup)) return true;
    if (auto entry = settings.find("statusLine"); entry != settings.end() && entry->is_object())
        if (auto command = entry->find("command"); command != entry->end() && command->is_string())
            return HookCommand::isStatusLineCommand(command->get_ref<const std::string&>());
    return false;
}

namespace {

// The backup's bytes when they read as exactly these settings, else nothing.
std::optional<std::string> backupHolding(const std::string& path, const nlohmann::json& settings,
                                         const FileInterface& files) {
    try {
        const std::string backup = ConfigFileWriter::backupPath(path);
        std::optional<std::string> bytes = files.readFile(backup);
        if (bytes && parse(backup, bytes) == settings) return bytes;
    } catch (const std::exception&) {
    }
    return std::nullopt;
}

// Why settings held in `file` are written whole rather than with every byte kept that the
// change leaves alone.
std::string whyWrittenWhole(std::string_view file) {
    if (const std::optional<JsonTextEdit::RepeatedKey> repeated = JsonTextEdit::repeatedKey(file)) {
        const std::string key = Text::quotedForMessage(repeated->key);
        return "it names the key " + key + " twice in one object (again on line " + std::to_string(repeated->line) +
               "), so its layout could not be kept; the last " + key + ", the one Claude Code reads, is kept";
    }
    return "its layout could not be kept around the change";
}

}  // namespace

Edited edit(const std::string& path, const std::function<bool(nlohmann::json& settings)>& change, FileInterface& files,
            const ConfigFileWriter::Pause& pause) {
    // The backup keeps the settings from before the system wrote into them, never a state of
    // its own making (which restoring would bring its entries back with).
    const auto isUsersOwn = [&path](std::string_view contents) {
        try {
            return !holdsCorvaneEntries(parse(path, std::string(contents)));
        } catch (const std::exception&) {
            return true;
        }
    };
    // What the last change written left of settings that held only the system's entries.
    std::optional<std::string> emptied;
    Edited edited;
    ConfigFileWriter::update(
        path,
        [&](const std::optional<std::string>& contents) -> std::optional<std::string> {
            nlohmann::json settings = parse(path, contents);
            const bool held = holdsCorvaneEntries(settings);
            if (!change(settings)) return std::nullopt;
            emptied.reset();
            edited = Edited{};
            if (held && !holdsCorvaneEntries(settings))
                if (std::optional<std::string> original = backupHolding(path, settings, files)) return original;
            const std::string file = contents.value_or("");
            std::optional<std::string> text = file.empty() ? std::nullopt : JsonTextEdit::rewritten(file, settings);
            if (!text) {
                if (!file.empty()) edited.writtenWhole = whyWrittenWhole(file);
                text = serialized(settings, file);
            }
            if (held && settings.empty()) emptied = text;
            return text;
        },
        files, pause, isUsersOwn);
    // Settings that held only the system's entries are no settings of the user's: a file the
    // system created for them goes with them.
    if (emptied) ConfigFileWriter::removeIfCreatedEmpty(path, *emptied, files);
    return edited;
}

std::string serialized(const nlohmann::json& settings) {
    return Json::dump(settings, {.style = JsonStyle::prettySorted, .escapeSlashes = false});
}

std::string serialized(const nlohmann::json& settings, std::string_view file) {
    // A byte-order mark an editor wrote stays ahead of the settings.
    std::string text(file.substr(0, file.size() - Text::withoutByteOrderMark(file).size()));
    text += serialized(settings);
    const std::size_t firstBreak = file.find('\n');
    const bool crlf = firstBreak != std::string_view::npos && firstBreak > 0 && file[firstBreak - 1] == '\r';
    if (file.ends_with('\n')) text += '\n';
    if (!crlf) return text;
    // JSON writes a line break inside a string as an escape, so every one here ends a line.
    std::string withCrlf;
    withCrlf.reserve(text.size() + text.size() / 8);
    for (const char c : text) {
        if (c == '\n') withCrlf += '\r';
        withCrlf += c;
    }
    return withCrlf;
}

std::optional<std::string> unusedFolderVariable(const Environment& environment) {
    return HookInstaller::folderVariableNotUsed(kFolderVariable, environment.get(kFolderVariable), "Claude Code");
}

std::optional<std::string> hooksTurnedOff(const nlohmann::json& settings) {
    if (!settings.is_object()) return std::nullopt;
    const auto found = settings.find("disableAllHooks");
    if (found == settings.end() || *found != true) return std::nullopt;
    return std::string("\"disableAllHooks\": true in its settings");
}

}  // namespace corvane::ClaudeSettingsFile
