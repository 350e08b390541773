/*
 * Installs, checks, upgrades and removes the managed hook groups that run the hook binary for each
 * listed event inside a JSON settings file. Each change is a lambda over the parsed settings,
 * passed to ClaudeSettingsFile::edit with the stored files and pause; the lambda's boolean says
 * whether it changed anything. The helpers leave user data alone: groupsOf skips events whose
 * value is not an array of objects, and removeManaged drops only managed hooks. The status-line
 * variants read the file back after editing and throw ConfigurationError when the result is not
 * what was asked for.
 */
#include "Installers/ClaudeHookInstaller.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "Installers/ClaudeSettingsFile.h"
#include "Installers/ClaudeStatusLineInstaller.h"
#include "Installers/HookCommand.h"
#include "Relay/ClaudeCodeRelay.h"

namespace corvane {

namespace {

// These match the texts that invocation and entry write, so installedInvocation can find them
// again in stored commands.
constexpr std::string_view kSourceFlag = " --source ";
constexpr std::string_view kEventFlag = " --event ";

using ClaudeSettingsFile::isArrayOfObjects;

// The hook objects of a group, when its "hooks" is an array of objects.
const nlohmann::json* hooksOf(const nlohmann::json& group) {
    auto hooks = group.find("hooks");
    if (hooks == group.end() || !isArrayOfObjects(*hooks)) return nullptr;
    return &*hooks;
}

// The groups of one event: an absent key has none; a value that is not an array of objects
// is not ours to touch, so the event is passed over.
std::optional<nlohmann::json> groupsOf(const nlohmann::json& hooks, std::string_view event) {
    auto found = hooks.find(event);
    // A missing event gets an empty array, so addHooks and upgrade can append its first group.
    if (found == hooks.end()) return nlohmann::json::array();
    if (!isArrayOfObjects(*found)) return std::nullopt;
    // A copy is returned, so callers must write it back under the event name after changing it.
    return *found;
}

// Removes the managed groups, keeping the others in order; gives how many changed. A command
// the user added to a managed group (Claude Code's hook menu adds to the group of the same
// matcher) is the user's, so such a group stays with only the user's commands.
std::size_t removeManaged(nlohmann::json& groups) {
    std::size_t changed = 0;
    nlohmann::json kept = nlohmann::json::array();
    for (auto& group : groups) {
        if (!ClaudeHookInstaller::isManaged(group)) {
            kept.push_back(std::move(group));
            continue;
        }
        // changed counts managed groups, including those kept alive by a user command.
        ++changed;
        nlohmann::json& hooks = group["hooks"];
        nlohmann::json others = nlohmann::json::array();
        for (auto& hook : hooks)
            if (!ClaudeSettingsFile::isManagedHook(hook)) others.push_back(std::move(hook));
        // A managed group left with no hooks is dropped entirely rather than stored empty.
        if (others.empty()) continue;
        hooks = std::move(others);
        kept.push_back(std::move(group));
    }
    groups = std::move(kept);
    return changed;
}

// Makes every event hold one managed group running `command`, after the user's own groups.
void addHooks(nlohmann::json& settings, const std::string& command) {
    nlohmann::json hooks = nlohmann::json::object();
    // Starts from a copy of the existing 'hooks' object, or from an empty one when there is none
    // or it is not an object; the result replaces settings['hooks'] at the end.
    if (auto found = settings.find("hooks"); found != settings.end() && found->is_object()) hooks = *found;
    for (std::string_view event : ClaudeHookInstaller::events) {
        auto groups = groupsOf(hooks, event);
        if (!groups) continue;
        // Removing before appending makes install repeatable: [user, old managed] becomes [user,
        // new managed], never two managed groups.
        removeManaged(*groups);
        groups->push_back(ClaudeHookInstaller::entry(event, command));
        hooks[std::string(event)] = std::move(*groups);
    }
    settings["hooks"] = std::move(hooks);
}

// Whether every event addHooks gives a group holds the managed group running `command`.
bool holdsHooks(const nlohmann::json& settings, const std::string& command) {
    auto hooks = settings.find("hooks");
    if (hooks == settings.end() || !hooks->is_object()) return false;
    for (std::string_view event : ClaudeHookInstaller::events) {
        const auto groups = groupsOf(*hooks, event);
        if (!groups) continue;
        const nlohmann::json expected = ClaudeHookInstaller::entry(event, command);
        // The match is exact JSON equality, so a group with another path or timeout, or with an
        // extra user hook, does not count.
        if (std::find(groups->begin(), groups->end(), expected) == groups->end()) return false;
    }
    return true;
}

bool holdsManaged(const nlohmann::json& groups) {
    return std::any_of(groups.begin(), groups.end(),
                       [](const nlohmann::json& g) { return ClaudeHookInstaller::isManaged(g); });
}

// Whether any event's groups hold a managed group.
bool holdsAnyHooks(const nlohmann::json& settings) {
    auto hooks = settings.find("hooks");
    if (hooks == settings.end() || !hooks->is_object()) return false;
    // Unlike holdsHooks, this scans every key under 'hooks', not only the listed events.
    return std::any_of(hooks->begin(), hooks->end(),
                       [](const nlohmann::json& groups) { return isArrayOfObjects(groups) && holdsManaged(groups); });
}

// Takes the managed groups out of every event, an event left without groups with them, and
// "hooks" once it holds no event; true when any was there.
bool removeHooks(nlohmann::json& settings) {
    auto found = settings.find("hooks");
    if (found == settings.end() || !found->is_object()) return false;

    nlohmann::json& hooks = *found;
    bool changed = false;
    std::vector<std::string> emptied;
    // Emptied names are erased after the loop, because erasing from the object while iterating
    // items() would invalidate the iteration.
    for (auto& [name, groups] : hooks.items()) {
        // An event with no managed group is left exactly as it is, even if it is already empty.
        if (!isArrayOfObjects(groups) || removeManaged(groups) == 0) continue;
        changed = true;
        if (groups.empty()) emptied.push_back(name);
    }
    if (!changed) return false;
    for (const auto& name : emptied) hooks.erase(name);
    // 'hooks' itself goes only when this call emptied it.
    if (hooks.empty()) settings.erase(found);
    return true;
}

}  // namespace

// An explicit path also turns off the unused-folder lookup. files is kept by address, so it must
// outlive the installer.
ClaudeHookInstaller::ClaudeHookInstaller(std::optional<std::string> configPath, const Environment& environment,
                                         FileInterface& files, ConfigFileWriter::Pause pause)
    : configPath_(configPath ? std::move(*configPath) : ClaudeSettingsFile::defaultPath(environment)),
      unusedFolderVariable_(configPath ? std::nullopt : ClaudeSettingsFile::unusedFolderVariable(environment)),
      files_(&files),
      pause_(std::move(pause)) {}

std::string ClaudeHookInstaller::invocation(std::string_view hookBinaryPath) {
    return HookCommand::shellQuoted(hookBinaryPath) + " --source " + std::string(ClaudeCodeRelay::kSource);
}

nlohmann::json ClaudeHookInstaller::entry(std::string_view event, std::string_view invocation) {
    // Events listed in blockingEvents get kBlockingTimeoutSeconds; every other event gets
    // kTimeoutSeconds.
    const bool blocking = std::find(blockingEvents.begin(), blockingEvents.end(), event) != blockingEvents.end();
    nlohmann::json hook = {
        {"type", "command"},
        {"command", std::string(invocation) + std::string(kEventFlag) + std::string(event)},
        {"timeout", blocking ? kBlockingTimeoutSeconds : kTimeoutSeconds},
    };
    // holdsHooks compares groups against this exact object, empty matcher included.
    return {{"matcher", ""}, {"hooks", nlohmann::json::array({std::move(hook)})}};
}

std::optional<std::string> ClaudeHookInstaller::ourBinaryName(std::string_view command) {
    return HookCommand::toolName(command);
}

bool ClaudeHookInstaller::isManaged(const nlohmann::json& group) { return ClaudeSettingsFile::isManagedGroup(group); }

std::optional<std::string> ClaudeHookInstaller::installedInvocation(const nlohmann::json& hooks) {
    if (!hooks.is_object()) return std::nullopt;
    // The first qualifying command, in events order, wins, and its invocation is reused for every
    // group upgrade adds.
    for (std::string_view event : events) {
        auto groups = hooks.find(event);
        if (groups == hooks.end() || !isArrayOfObjects(*groups)) continue;
        for (const auto& group : *groups) {
            const nlohmann::json* groupHooks = hooksOf(group);
            if (groupHooks == nullptr) continue;
            for (const auto& hook : *groupHooks) {
                auto command = hook.find("command");
                if (command == hook.end() || !command->is_string()) continue;
                const auto& text = command->get_ref<const std::string&>();
                if (text.find(kSourceFlag) == std::string::npos || ourBinaryName(text) != HookCommand::kToolName)
                    continue;
                // rfind takes the last ' --event ', the one entry appended, so '<invocation>
                // --event Stop' gives back '<invocation>'.
                const std::size_t cut = text.rfind(kEventFlag);
                if (cut == std::string::npos) continue;
                // The groups an upgrade writes from it must run the tool with a source again, or
                // they would run something else and never count as managed: uninstall would
                // leave them, and every upgrade would add them once more.
                std::string invocation = text.substr(0, cut);
                if (invocation.find(kSourceFlag) == std::string::npos ||
                    ourBinaryName(invocation) != HookCommand::kToolName)
                    continue;
                return invocation;
            }
        }
    }
    return std::nullopt;
}

void ClaudeHookInstaller::install(const std::string& hookBinaryPath) {
    HookCommand::requireTextPath(hookBinaryPath, configPath_);
    const std::string command = invocation(hookBinaryPath);
    const auto install = [&](nlohmann::json& settings) {
        addHooks(settings, command);
        return true;
    };
    // The lambda always reports a change, even when addHooks left the settings as they were.
    ClaudeSettingsFile::edit(configPath_, install, *files_, pause_);
}

std::optional<bool> ClaudeHookInstaller::installWithStatusLine(const std::string& hookBinaryPath) {
    HookCommand::requireTextPath(hookBinaryPath, configPath_);
    const std::string command = invocation(hookBinaryPath);
    bool chained = false;  // by the last change written
    const auto install = [&](nlohmann::json& settings) {
        addHooks(settings, command);
        chained = ClaudeStatusLineInstaller::installInto(settings, hookBinaryPath);
        return true;
    };
    ClaudeSettingsFile::edit(configPath_, install, *files_, pause_);

    // The file is read back instead of trusting the edited object. Hooks present but no status
    // line gives the message 'the status line'.
    const nlohmann::json settings = ClaudeSettingsFile::read(configPath_, *files_);
    const bool hooks = holdsHooks(settings, command);
    const bool statusLine = ClaudeStatusLineInstaller::holdsOurs(settings, hookBinaryPath);
    if (!hooks || !statusLine)
        throw ConfigurationError(notHeldAfterInstall(configPath_, !hooks && !statusLine
                                                                      ? "the hooks and the status line"
                                                                  : hooks ? "the status line"
                                                                          : "the hooks"));
    return chained;
}

HookInstallStatus ClaudeHookInstaller::status() const {
    std::optional<std::string> contents;
    try {
        // A read failure gives Conflict, not NotInstalled, because the hooks may still be in the
        // file.
        contents = files_->readFile(configPath_);
    } catch (const std::exception& error) {
        return HookInstallStatus::Conflict{std::string(error.what()) +
                                           ", so status cannot tell whether the hooks are in it"};
    }
    // Settings install would refuse to touch may hold the hooks or not: which, cannot be told.
    if (const std::optional<std::string> why = ClaudeSettingsFile::unreadable(configPath_, contents))
        return HookInstallStatus::Conflict{*why + ", so status cannot tell whether the hooks are in it"};
    try {
        // A managed group under any event counts as installed, even if other events lack one; a
        // parse error falls through to NotInstalled.
        if (holdsAnyHooks(ClaudeSettingsFile::parse(configPath_, contents))) return HookInstallStatus::Installed{};
    } catch (const std::exception&) {
    }
    return HookInstallStatus::NotInstalled{};
}

HookTrust ClaudeHookInstaller::trust() const {
    try {
        // Any failure to read or parse the settings gives NotNeeded.
        if (std::optional<std::string> setting =
                ClaudeSettingsFile::hooksTurnedOff(ClaudeSettingsFile::read(configPath_, *files_)))
            return HookTrust::TurnedOff{std::move(*setting)};
    } catch (const std::exception&) {
    }
    return HookTrust::NotNeeded{};
}

void ClaudeHookInstaller::uninstall() { ClaudeSettingsFile::edit(configPath_, removeHooks, *files_, pause_); }

HookInstaller::Removal ClaudeHookInstaller::uninstallWithStatusLine() {
    Removal removal;  // by the last change written
    const auto uninstall = [&removal](nlohmann::json& settings) {
        Removal made;
        made.entries = removeHooks(settings);
        if (const std::optional<bool> givenBack = ClaudeStatusLineInstaller::uninstallFrom(settings)) {
            made.statusLine = true;
            made.statusLineGivenBack = *givenBack;
        }
        // Returning false leaves removal untouched, so it still describes the last change written.
        if (!made.entries && !made.statusLine) return false;
        removal = made;
        return true;
    };
    // writtenWhole is set only after edit returns, so the lambda's assignment of made cannot reset
    // it.
    removal.writtenWhole = ClaudeSettingsFile::edit(configPath_, uninstall, *files_, pause_).writtenWhole;

    const nlohmann::json settings = ClaudeSettingsFile::read(configPath_, *files_);
    // This checks everything left in the file, not only what this call removed, and the exception
    // names what remains.
    const bool hooks = holdsAnyHooks(settings);
    const bool statusLine = ClaudeStatusLineInstaller::holdsAny(settings);
    if (hooks || statusLine)
        throw ConfigurationError(heldAfterUninstall(configPath_, hooks && statusLine ? "the hooks and the status line"
                                                                 : hooks             ? "the hooks"
                                                                                     : "the status line"));
    return removal;
}

std::vector<std::string> ClaudeHookInstaller::upgrade() {
    // The events of the last change written.
    std::vector<std::string> added;
    const auto upgrade = [&](nlohmann::json& settings) {
        auto found = settings.find("hooks");
        if (found == settings.end() || !found->is_object()) return false;
        nlohmann::json& hooks = *found;
        // Without an installed command there is nothing to copy, so settings holding no managed
        // hook stay unchanged.
        const auto command = installedInvocation(hooks);
        if (!command) return false;

        std::vector<std::string> missing;
        for (std::string_view event : events) {
            auto groups = groupsOf(hooks, event);
            // Only events with no managed group at all get one; events whose value is not an array
            // of objects are skipped.
            if (!groups || holdsManaged(*groups)) continue;
            groups->push_back(entry(event, *command));
            hooks[std::string(event)] = std::move(*groups);
            missing.emplace_back(event);
        }
        if (missing.empty()) return false;
        added = std::move(missing);
        return true;
    };
    ClaudeSettingsFile::edit(configPath_, upgrade, *files_, pause_);
    return added;
}

}  // namespace corvane
