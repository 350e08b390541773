#include "Integrations/ClaudeSettingsFile.h"

#include <nlohmann/json.hpp>

#include "Foundation/Json.h"
#include "Foundation/Locations.h"
#include "Foundation/Path.h"
#include "Integrations/ConfigFileWriter.h"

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

void edit(const std::string& path, const std::function<bool(nlohmann::json& settings)>& change, FileInterface& files,
          const ConfigFileWriter::Pause& pause) {
    ConfigFileWriter::update(
        path,
        [&](const std::optional<std::string>& contents) -> std::optional<std::string> {
            nlohmann::json settings = parse(path, contents);
            if (!change(settings)) return std::nullopt;
            return serialized(settings);
        },
        files, pause);
}

std::string serialized(const nlohmann::json& settings) {
    return Json::dump(settings, {.style = JsonStyle::prettySorted, .escapeSlashes = false});
}

}  // namespace corvane::ClaudeSettingsFile
