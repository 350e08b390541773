#include "Installers/ClaudeSettingsFile.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "Foundation/Json.h"
#include "Foundation/Locations.h"
#include "Foundation/Path.h"
#include "Foundation/Text.h"
#include "Installers/ConfigFileWriter.h"
#include "Installers/HookCommand.h"

namespace corvane::ClaudeSettingsFile {

std::string defaultPath(const Environment& environment) {
    return Path::join(Locations::claudeFolder(environment), Locations::kClaudeSettingsFile);
}

nlohmann::json read(const std::string& path, const FileInterface& files) { return parse(path, files.readFile(path)); }

nlohmann::json parse(const std::string& path, const std::optional<std::string>& contents) {
    if (!contents || contents->empty()) return nlohmann::json::object();
    nlohmann::json settings;
    try {
        settings = Json::parse(*contents);
    } catch (const DecodeError& error) {
        throw ConfigurationError(path + ": " + error.what());
    }
    // The shared reader turns half of a surrogate pair into U+FFFD; written back, that would
    // change the user's text, so only settings the strict parser takes as they are are used.
    if (!nlohmann::json::accept(*contents))
        throw ConfigurationError(path + ": the settings hold an escaped lone surrogate, so they are left as they are");
    if (!settings.is_object())
        throw ConfigurationError(path + ": the settings are not a JSON object, so they are left as they are");
    return settings;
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

}  // namespace

void edit(const std::string& path, const std::function<bool(nlohmann::json& settings)>& change, FileInterface& files,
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
    ConfigFileWriter::update(
        path,
        [&](const std::optional<std::string>& contents) -> std::optional<std::string> {
            nlohmann::json settings = parse(path, contents);
            const bool held = holdsCorvaneEntries(settings);
            if (!change(settings)) return std::nullopt;
            emptied.reset();
            if (held && !holdsCorvaneEntries(settings))
                if (std::optional<std::string> original = backupHolding(path, settings, files)) return original;
            std::string text = serialized(settings, contents.value_or(""));
            if (held && settings.empty()) emptied = text;
            return text;
        },
        files, pause, isUsersOwn);
    // Settings that held only the system's entries are no settings of the user's: a file the
    // system created for them goes with them.
    if (emptied) ConfigFileWriter::removeIfCreatedEmpty(path, *emptied, files);
}

std::string serialized(const nlohmann::json& settings) {
    return Json::dump(settings, {.style = JsonStyle::prettySorted, .escapeSlashes = false});
}

std::string serialized(const nlohmann::json& settings, std::string_view file) {
    std::string text = serialized(settings);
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
    const std::optional<std::string> folder = environment.get(kFolderVariable);
    if (!folder || folder->empty() || Path::isAbsolute(*folder)) return std::nullopt;
    const std::string named = std::string(kFolderVariable) + " (" + Text::quotedForMessage(*folder) + ")";
    if (folder->starts_with('~'))
        return named + " is not used: no shell expanded its \"~\", so Claude Code takes it as a folder named \"~\" " +
               "inside whatever folder it is started in.";
    return named + " is not used: it is not an absolute path, so Claude Code takes it relative to whatever folder " +
           "it is started in.";
}

std::optional<std::string> hooksTurnedOff(const nlohmann::json& settings) {
    if (!settings.is_object()) return std::nullopt;
    const auto found = settings.find("disableAllHooks");
    if (found == settings.end() || *found != true) return std::nullopt;
    return std::string("\"disableAllHooks\": true in its settings");
}

}  // namespace corvane::ClaudeSettingsFile
