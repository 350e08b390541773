/*
 * Resolves the system's folders from a given Environment, each lookup falling back in a fixed
 * order: a variable, then the home folder, then a relative path. stateFolder builds on
 * applicationSupportFolder, which builds on homeFolder; the agents' folders share one private
 * helper.
 */
#include "Foundation/Locations.h"

#include "Foundation/Path.h"

namespace corvane::Locations {

std::optional<std::string> homeFolder(const Environment& environment) {
    if (auto home = nonEmpty(environment, "HOME")) return home;
    return environment.userDatabaseHome();
}

std::string applicationSupportFolder(const Environment& environment) {
    // A relative XDG_DATA_HOME is ignored rather than read against the current folder.
    if (auto dataHome = environment.get("XDG_DATA_HOME"); dataHome && Path::isAbsolute(*dataHome)) return *dataHome;
    if (auto home = homeFolder(environment)) return Path::join(*home, ".local/share");
    return "Library/Application Support";
}

std::optional<std::string> folderFromVariable(const Environment& environment, std::string_view name) {
    return environment.get(name);
}

std::string stateFolder(const Environment& environment) {
    // Any set value wins, so CORVANE_STATE_HOME="" yields the empty path.
    if (auto folder = folderFromVariable(environment, kStateHomeVariable)) return *folder;
    return Path::join(applicationSupportFolder(environment), kProductFolder);
}

std::string stateFile(const Environment& environment, std::string_view fileName) {
    return Path::join(stateFolder(environment), fileName);
}

namespace {

std::string agentFolder(const Environment& environment, std::string_view variable, std::string_view inHome) {
    if (std::optional<std::string> folder = agentFolderNamed(environment.get(variable))) return *folder;
    // Without a home folder, inHome is joined to the empty path.
    return Path::join(homeFolder(environment).value_or(""), inHome);
}

}  // namespace

std::string claudeFolder(const Environment& environment) {
    return agentFolder(environment, kClaudeFolderVariable, kClaudeFolderName);
}

std::string codexHome(const Environment& environment) {
    return agentFolder(environment, kCodexHomeVariable, kCodexFolderName);
}

std::optional<std::string> agentFolderNamed(const std::optional<std::string>& value) {
    if (value && Path::isAbsolute(*value)) return value;
    return std::nullopt;
}

}  // namespace corvane::Locations
