#include "Integrations/ClaudeSettingsFile.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "Foundation/Json.h"
#include "Foundation/Locations.h"
#include "Foundation/Path.h"
#include "Integrations/ConfigFileWriter.h"
#include "Integrations/HookCommand.h"

namespace corvane::ClaudeSettingsFile {

std::string defaultPath(const Environment& environment) {
    if (std::optional<std::string> folder = environment.get(kFolderVariable); folder && Path::isAbsolute(*folder))
        return Path::join(*folder, "settings.json");
    return Path::join(Locations::homeFolder(environment).value_or(""), ".claude/settings.json");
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
    bool emptied = false;
    ConfigFileWriter::update(
        path,
        [&](const std::optional<std::string>& contents) -> std::optional<std::string> {
            nlohmann::json settings = parse(path, contents);
            const bool held = holdsCorvaneEntries(settings);
            if (!change(settings)) return std::nullopt;
            emptied = held && settings.empty();
            return serialized(settings);
        },
        files, pause, isUsersOwn);
    // Settings that held only the system's entries are no settings of the user's: a file the
    // system created for them goes with them.
    if (emptied) ConfigFileWriter::removeIfCreatedEmpty(path, serialized(nlohmann::json::object()), files);
}

std::string serialized(const nlohmann::json& settings) {
    return Json::dump(settings, {.style = JsonStyle::prettySorted, .escapeSlashes = false});
}

}  // namespace corvane::ClaudeSettingsFile
