// Claude Code's settings file, as any bytes, through the hook installer and the status-line
// installer on a real file. A file that is no JSON object is refused and left as it is. On any
// other: an upgrade only adds managed groups; installing twice writes what installing once wrote,
// and installing from another place replaces the entries; an installed file needs no upgrade;
// every written file reads back as written, in the file's own line ending and with its final
// line break; uninstall takes the hooks and the status line out in one update that keeps the
// bytes it leaves alone; and installing then uninstalling gives back the user's own hook groups, status-line
// command and every other setting, and the user's bytes when the settings are as they were.
#include <algorithm>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "Foundation/FileSystem.h"
#include "FuzzTarget.h"
#include "Installers/ClaudeHookInstaller.h"
#include "Installers/ClaudeSettingsFile.h"
#include "Installers/ClaudeStatusLineInstaller.h"
#include "Installers/ConfigFileWriter.h"
#include "Installers/HookCommand.h"

namespace corvane::fuzz {
namespace {

using nlohmann::json;

constexpr std::string_view kHookPath = "/home/dev/.corvane/bin/corvane-hook";
// The tool staged again in another home folder, whose path needs quoting.
constexpr std::string_view kMovedHookPath = "/home/Jo O'Neil/.corvane/bin/corvane-hook";

std::string contentsOf(const std::string& path) { return FileSystem::readFile(path).value_or(""); }

std::optional<json> settingsOf(const std::string& path) {
    try {
        return ClaudeSettingsFile::read(path);
    } catch (const ConfigurationError&) {
        return std::nullopt;
    }
}

// What an installer wrote reads back, and is written the same way again.
void requireWrittenWell(const std::string& path) {
    const std::optional<json> settings = settingsOf(path);
    require(settings.has_value(), "a written settings file reads back");
    const std::string contents = contentsOf(path);
    require(ClaudeSettingsFile::serialized(*settings, contents) == contents,
            "a written settings file is as serialized");
}

// Whether the first line break of a text ends a line with CR LF.
bool endsLinesWithCrLf(std::string_view text) {
    const std::size_t lineFeed = text.find('\n');
    return lineFeed != std::string_view::npos && lineFeed > 0 && text[lineFeed - 1] == '\r';
}

// A file an installer rewrote keeps the line ending and the final line break of the one it read.
void requireLinesKept(const std::string& path, std::string_view before) {
    const std::string contents = contentsOf(path);
    require(contents.ends_with('\n') == before.ends_with('\n'), "a rewritten file keeps its final line break");
    require(endsLinesWithCrLf(contents) == endsLinesWithCrLf(before), "a rewritten file keeps its line ending");
}

bool isArrayOfObjects(const json& value) {
    if (!value.is_array()) return false;
    for (const json& element : value) {
        if (!element.is_object()) return false;
    }
    return true;
}

bool isOurHook(const json& hook) {
    const auto command = hook.find("command");
    if (command == hook.end() || !command->is_string()) return false;
    const std::string& text = command->get_ref<const std::string&>();
    return text.find(" --source ") != std::string::npos && HookCommand::toolName(text).has_value();
}

// The user's own groups of one event: the groups that run none of our commands as they are, and
// from a group that runs ours, the user's commands beside them.
json ownGroups(const json& groups) {
    json own = json::array();
    for (const json& group : groups) {
        if (!ClaudeHookInstaller::isManaged(group)) {
            own.push_back(group);
            continue;
        }
        json hooks = json::array();
        for (const json& hook : group.at("hooks")) {
            if (!isOurHook(hook)) hooks.push_back(hook);
        }
        if (hooks.empty()) continue;
        json kept = group;
        kept["hooks"] = std::move(hooks);
        own.push_back(std::move(kept));
    }
    return own;
}

// Whether install has an event it may write a group for.
bool installsSomething(const json& settings) {
    const auto hooks = settings.find("hooks");
    if (hooks == settings.end() || !hooks->is_object()) return true;
    for (const std::string_view event : ClaudeHookInstaller::events) {
        const auto groups = hooks->find(event);
        if (groups == hooks->end() || isArrayOfObjects(*groups)) return true;
    }
    return false;
}

// The user's own status-line command: a command of the entry that is not ours.
std::optional<std::string> ownStatusLine(const json& settings) {
    const auto entry = settings.find("statusLine");
    if (entry == settings.end() || !entry->is_object()) return std::nullopt;
    const auto command = entry->find("command");
    if (command == entry->end() || !command->is_string()) return std::nullopt;
    const std::string& text = command->get_ref<const std::string&>();
    if (text.empty() || ClaudeStatusLineInstaller::isOurCommand(text)) return std::nullopt;
    return text;
}

void requireHooksGivenBack(const json& before, const json& after) {
    const auto hooksBefore = before.find("hooks");
    const auto hooksAfter = after.find("hooks");
    if (hooksBefore == before.end() || !hooksBefore->is_object()) {
        require(hooksAfter == after.end(), "uninstall leaves no hooks where the user had none");
        return;
    }
    if (hooksAfter == after.end()) {
        for (const auto& [event, groups] : hooksBefore->items()) {
            require(isArrayOfObjects(groups) && ownGroups(groups).empty(), "uninstall keeps the user's hooks");
        }
        return;
    }
    require(hooksAfter->is_object(), "the hooks stay an object");
    for (const auto& [event, groups] : hooksAfter->items()) {
        require(hooksBefore->contains(event), "uninstall leaves no event the user did not have");
    }
    for (const auto& [event, groups] : hooksBefore->items()) {
        const auto kept = hooksAfter->find(event);
        if (!isArrayOfObjects(groups)) {
            require(kept != hooksAfter->end() && *kept == groups, "a value that is no list of groups stays");
        } else if (kept == hooksAfter->end()) {
            require(ownGroups(groups).empty(), "uninstall keeps the user's groups");
        } else {
            require(*kept == ownGroups(groups), "uninstall gives back the user's groups in order");
        }
    }
}

void requireStatusLineGivenBack(const json& before, const json& after) {
    const auto entryAfter = after.find("statusLine");
    if (!before.contains("statusLine")) {
        require(entryAfter == after.end(), "uninstall leaves no status line where the user had none");
        return;
    }
    const std::optional<std::string> own = ownStatusLine(before);
    if (!own) return;
    require(entryAfter != after.end() && entryAfter->is_object(), "uninstall gives back the user's status line");
    require(entryAfter->value("command", json()) == *own, "uninstall gives back the user's status-line command");
    require(entryAfter->value("type", json()) == "command", "a given-back status line runs a command");
    require(entryAfter->value("padding", json()) == before.at("statusLine").value("padding", json()),
            "uninstall gives back the status line's padding");
}

void requireOtherSettingsKept(const json& before, const json& after) {
    for (const auto& [key, value] : after.items()) {
        require(key == "hooks" || key == "statusLine" || before.contains(key), "no setting is added");
    }
    for (const auto& [key, value] : before.items()) {
        if (key == "hooks" || key == "statusLine") continue;
        require(after.contains(key) && after.at(key) == value, "every other setting stays");
    }
}

// An upgrade adds a managed group to the events it names, in the installer's order, and
// changes nothing else.
void checkUpgrade(ClaudeHookInstaller& hooks, const std::string& path, const json& before) {
    const std::string contents = contentsOf(path);
    const std::vector<std::string> added = hooks.upgrade();
    if (added.empty()) {
        require(contentsOf(path) == contents, "an upgrade that adds nothing writes nothing");
        return;
    }
    requireWrittenWell(path);
    const json after = *settingsOf(path);
    requireOtherSettingsKept(before, after);
    require(after.value("statusLine", json()) == before.value("statusLine", json()),
            "an upgrade keeps the status line");
    const json& hooksBefore = before.at("hooks");
    const json& hooksAfter = after.at("hooks");
    auto next = ClaudeHookInstaller::events.begin();
    for (const std::string& event : added) {
        next = std::find(next, ClaudeHookInstaller::events.end(), event);
        require(next != ClaudeHookInstaller::events.end(), "an upgrade names events in the installer's order, once");
        ++next;
        const json groups = hooksBefore.value(event, json::array());
        const json& upgraded = hooksAfter.at(event);
        require(upgraded.size() == groups.size() + 1 && ClaudeHookInstaller::isManaged(upgraded.back()),
                "an upgrade appends one managed group");
        require(std::equal(groups.begin(), groups.end(), upgraded.begin()), "an upgrade keeps the groups there were");
    }
    for (const auto& [event, groups] : hooksAfter.items()) {
        if (std::find(added.begin(), added.end(), event) == added.end()) {
            require(hooksBefore.contains(event) && hooksBefore.at(event) == groups,
                    "an upgrade keeps the other events");
        }
    }
}

template <class Action>
void requireRefused(const std::string& path, const std::string& contents, Action action) {
    try {
        action();
    } catch (const ConfigurationError&) {
        require(contentsOf(path) == contents, "a refused file is left as it was");
        return;
    }
    broken("a file that is no JSON object is refused");
}

}  // namespace
}  // namespace corvane::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace corvane;
    using namespace corvane::fuzz;
    const ScratchFolder& scratch = ScratchFolder::shared();
    scratch.clear();
    const std::string contents(textOf(data, size));
    const std::string path = scratch.write("settings.json", contents);

    // Nothing else writes the scratch file: an empty one is not waited on.
    const auto noPause = [] {};
    ClaudeHookInstaller hooks(path, Environment::process(), FileInterface::real(), noPause);
    const ClaudeStatusLineInstaller statusLine(path, Environment::process(), FileInterface::real(), noPause);
    const std::string hookPath(kHookPath);
    const std::optional<json> before = settingsOf(path);
    if (!before) {
        requireRefused(path, contents, [&] { hooks.install(hookPath); });
        requireRefused(path, contents, [&] { hooks.uninstall(); });
        requireRefused(path, contents, [&] { hooks.upgrade(); });
        requireRefused(path, contents, [&] { statusLine.install(hookPath); });
        requireRefused(path, contents, [&] { statusLine.uninstall(); });
        require(hooks.status().conflict().has_value(), "status cannot tell what a refused file holds, and says so");
        require(!statusLine.isInstalled(), "a refused file holds no status line of ours");
        require(!FileSystem::fileExists(ConfigFileWriter::backupPath(path)), "a refused file is not backed up");
        return 0;
    }

    checkUpgrade(hooks, path, *before);

    // Staged elsewhere, the tool's entries are replaced, never added to.
    FileSystem::writeFileAtomically(path, contents, 0600);
    hooks.install(std::string(kMovedHookPath));
    statusLine.install(std::string(kMovedHookPath));
    const std::string moved = contentsOf(path);
    FileSystem::writeFileAtomically(path, contents, 0600);
    hooks.install(hookPath);
    statusLine.install(hookPath);
    hooks.install(std::string(kMovedHookPath));
    statusLine.install(std::string(kMovedHookPath));
    require(contentsOf(path) == moved, "installing from another place replaces the entries");

    FileSystem::writeFileAtomically(path, contents, 0600);
    hooks.install(hookPath);
    requireWrittenWell(path);
    requireLinesKept(path, contents);
    const std::string installed = contentsOf(path);
    hooks.install(hookPath);
    require(contentsOf(path) == installed, "installing the hooks twice writes what installing once wrote");
    require(hooks.upgrade().empty() && contentsOf(path) == installed, "installed hooks need no upgrade");
    require(hooks.status().isInstalled() == installsSomething(*before), "installed hooks are reported");

    statusLine.install(hookPath);
    requireWrittenWell(path);
    const std::string chained = contentsOf(path);
    statusLine.install(hookPath);
    require(contentsOf(path) == chained, "installing the status line twice writes what installing once wrote");
    require(statusLine.isInstalled(), "an installed status line is reported");

    // Uninstall takes the hooks and the status line out in one update, and reads the file back.
    const HookInstaller::Removal removal = hooks.uninstallWithStatusLine();
    require((removal.entries || !installsSomething(*before)) && removal.statusLine,
            "uninstall tells what it took out of the file");
    require(hooks.status().isNotInstalled() && !statusLine.isInstalled(), "uninstalled entries are not reported");
    const bool keptBytes = !removal.writtenWhole;
    require(keptBytes, "uninstall keeps every byte of a file the installers wrote that it leaves alone");
    const std::optional<std::string> uninstalled = FileSystem::readFile(path);
    require(hooks.uninstallWithStatusLine() == HookInstaller::Removal{} && FileSystem::readFile(path) == uninstalled,
            "uninstalling again takes nothing out and writes nothing");

    // A file that held nothing but our entries, and no backup of the user's beside it, is one
    // install created: once they are out it is taken away.
    const bool removed = !FileSystem::fileExists(path);
    const std::string backup = ConfigFileWriter::backupPath(path);
    if (removed) require(!FileSystem::fileExists(backup), "a file with a backup stays");
    // Settings left as the backup holds them, in meaning, are its very bytes.
    const bool givenBack = !removed && FileSystem::fileExists(backup) && settingsOf(backup) == settingsOf(path);
    if (givenBack) require(contentsOf(path) == contentsOf(backup), "settings as the backup holds them are its bytes");
    if (!removed && !givenBack) requireWrittenWell(path);
    if (ownStatusLine(*before)) require(!statusLine.isInstalled(), "a given-back status line is not ours");

    const json after = removed ? json::object() : *settingsOf(path);
    requireHooksGivenBack(*before, after);
    requireStatusLineGivenBack(*before, after);
    requireOtherSettingsKept(*before, after);
    return 0;
}
