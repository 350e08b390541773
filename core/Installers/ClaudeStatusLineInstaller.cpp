/*
 * Puts the bridge tool's "--statusline" command into the "statusLine" entry of Claude Code's
 * settings, carrying any other command that was there as a base64 "--chain-b64" argument so
 * uninstalling can put it back. install and uninstall each hand one change to
 * ClaudeSettingsFile::edit, which may run it again on freshly read contents, so the flags they
 * return come from the last run. installInto, uninstallFrom, holdsOurs and holdsAny work only on
 * parsed settings and read or write no file.
 */
#include "Installers/ClaudeStatusLineInstaller.h"

#include <nlohmann/json.hpp>

#include "Foundation/Bytes.h"
#include "Foundation/Text.h"
#include "Installers/ClaudeSettingsFile.h"
#include "Installers/HookCommand.h"

namespace corvane {

namespace {

constexpr std::string_view kKey = "statusLine";

// The chain value for the entry being replaced: our own entry passes its chain on, so
// installing twice never chains the relay to itself.
std::optional<std::string> chainFor(const nlohmann::json* previous) {
    if (previous == nullptr) return std::nullopt;
    auto command = previous->find("command");
    if (command == previous->end() || !command->is_string()) return std::nullopt;
    const std::string& text = command->get_ref<const std::string&>();
    // Our own entry gives its existing chain (or none) rather than itself; reinstalling over "'/a'
    // --statusline --chain-b64 X" keeps X.
    if (ClaudeStatusLineInstaller::isOurCommand(text)) return ClaudeStatusLineInstaller::chainArgument(text);
    // An empty command gets no chain, so uninstall later erases the entry rather than restoring an
    // empty command.
    if (text.empty()) return std::nullopt;
    return Base64::encode(text);
}

// The status-line command that runs the tool at `bridgeBinaryPath`, before any chain.
std::string ourCommand(std::string_view bridgeBinaryPath) {
    return HookCommand::shellQuoted(bridgeBinaryPath) + " --statusline";
}

// The command a chain argument restores; none when there is no argument, it is not base64 or its
// bytes are not UTF-8, in which case uninstallFrom erases the entry.
std::optional<std::string> decodedChain(std::string_view command) {
    auto chain = ClaudeStatusLineInstaller::chainArgument(command);
    if (!chain) return std::nullopt;
    auto bytes = Base64::decode(*chain);
    if (!bytes) return std::nullopt;
    std::string text = textOf(*bytes);
    if (!Text::isValidUtf8(text)) return std::nullopt;
    return text;
}

}  // namespace

ClaudeStatusLineInstaller::ClaudeStatusLineInstaller(std::optional<std::string> configPath,
                                                     const Environment& environment, FileInterface& files,
                                                     ConfigFileWriter::Pause pause)
    : configPath_(configPath ? std::move(*configPath) : ClaudeSettingsFile::defaultPath(environment)),
      files_(&files),
      pause_(std::move(pause)) {}

bool ClaudeStatusLineInstaller::install(const std::string& bridgeBinaryPath) const {
    HookCommand::requireTextPath(bridgeBinaryPath, configPath_);
    bool chained = false;
    // The change always reports an edit, so the settings are written even when the entry is
    // already the same; `chained` holds the result of its last run.
    const auto install = [&](nlohmann::json& settings) {
        chained = installInto(settings, bridgeBinaryPath);
        return true;
    };
    ClaudeSettingsFile::edit(configPath_, install, *files_, pause_);
    return chained;
}

bool ClaudeStatusLineInstaller::installInto(nlohmann::json& settings, std::string_view bridgeBinaryPath) {
    const nlohmann::json* previous = nullptr;
    // A "statusLine" that is not an object is replaced and nothing of it is chained.
    if (auto found = settings.find(kKey); found != settings.end() && found->is_object()) previous = &*found;

    std::string command = ourCommand(bridgeBinaryPath);
    const std::optional<std::string> chain = chainFor(previous);
    if (chain) command += " --chain-b64 " + *chain;

    nlohmann::json entry = {{"type", "command"}, {"command", command}};
    if (previous != nullptr) {
        // Only "padding" is carried over from the entry replaced; its other fields go.
        if (auto padding = previous->find("padding"); padding != previous->end()) entry["padding"] = *padding;
    }
    settings[kKey] = std::move(entry);
    return chain.has_value();
}

bool ClaudeStatusLineInstaller::holdsOurs(const nlohmann::json& settings, std::string_view bridgeBinaryPath) {
    if (!settings.is_object()) return false;
    auto entry = settings.find(kKey);
    if (entry == settings.end() || !entry->is_object()) return false;
    auto command = entry->find("command");
    if (command == entry->end() || !command->is_string()) return false;
    const std::string& text = command->get_ref<const std::string&>();
    const std::string ours = ourCommand(bridgeBinaryPath);
    // Matches the command exactly or with further arguments such as a chain; unlike holdsAny,
    // another bridge path does not match.
    return text == ours || text.starts_with(ours + " ");
}

std::optional<bool> ClaudeStatusLineInstaller::uninstallFrom(nlohmann::json& settings) {
    // Past this check the entry is an object with a string "command", so the lookups below find
    // what they look for.
    if (!holdsAny(settings)) return std::nullopt;
    auto entry = settings.find(kKey);
    nlohmann::json& command = (*entry)["command"];
    // True: the previous command is back in place, keeping the entry's type and padding; false:
    // the whole entry is removed.
    if (auto previous = decodedChain(command.get_ref<const std::string&>())) {
        command = *previous;
        return true;
    }
    settings.erase(entry);
    return false;
}

bool ClaudeStatusLineInstaller::holdsAny(const nlohmann::json& settings) {
    if (!settings.is_object()) return false;
    auto entry = settings.find(kKey);
    if (entry == settings.end() || !entry->is_object()) return false;
    auto command = entry->find("command");
    return command != entry->end() && command->is_string() && isOurCommand(command->get_ref<const std::string&>());
}

bool ClaudeStatusLineInstaller::uninstall() const {
    bool restored = false;  // by the last change written
    const auto uninstall = [&restored](nlohmann::json& settings) {
        const std::optional<bool> givenBack = uninstallFrom(settings);
        // Nothing of ours means the change reports no edit, and the file is not written.
        if (!givenBack) return false;
        restored = *givenBack;
        return true;
    };
    ClaudeSettingsFile::edit(configPath_, uninstall, *files_, pause_);
    return restored;
}

bool ClaudeStatusLineInstaller::isInstalled() const {
    try {
        // Settings that cannot be read or are refused count as not installed rather than throwing.
        return holdsAny(ClaudeSettingsFile::read(configPath_, *files_));
    } catch (const std::exception&) {
        return false;
    }
}

bool ClaudeStatusLineInstaller::isOurCommand(std::string_view command) {
    return HookCommand::isStatusLineCommand(command);
}

// Splits on single spaces, skipping empty words, and returns the word right after a "--chain-b64";
// "'/x' --statusline --chain-b64 X" gives "X", while a trailing flag gives none.
std::optional<std::string> ClaudeStatusLineInstaller::chainArgument(std::string_view command) {
    bool afterFlag = false;
    std::size_t position = 0;
    while (position < command.size()) {
        const std::size_t space = command.find(' ', position);
        const std::size_t end = space == std::string_view::npos ? command.size() : space;
        const std::string_view word = command.substr(position, end - position);
        position = end + 1;
        if (word.empty()) continue;
        if (afterFlag) return std::string(word);
        afterFlag = word == "--chain-b64";
    }
    return std::nullopt;
}

}  // namespace corvane
