// Codex's config.toml, as any bytes, through the hook installer on a real file, its results read
// by a TOML parser as Codex reads them. Reading its status and trust never fails. Install either
// refuses and leaves the file as it was, or leaves a file that parses and runs exactly one group
// of ours per event, which a second install leaves byte for byte as it is and an install from
// another place (and back) rewrites to run the tool there. Uninstall then leaves a file that
// parses with no hook running the tool. Whatever the installer writes keeps every value outside
// the managed events' hooks and Codex's records as the file had it.
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "Foundation/FileSystem.h"
#include "Foundation/Text.h"
#include "FuzzTarget.h"
#include "Integrations/CodexHookInstaller.h"
#include "Integrations/CodexHooksFile.h"
#include "Integrations/ConfigFileWriter.h"
#include "Integrations/HookCommand.h"
#include "Integrations/TomlParser.h"

namespace corvane::fuzz {
namespace {

constexpr std::string_view kHookPath = "/home/dev/.corvane/bin/corvane-hook";
// The tool staged again in another home folder, whose path needs quoting.
constexpr std::string_view kMovedHookPath = "/home/Jo O'Neil/.corvane/bin/corvane-hook";

std::string contentsOf(const std::string& path) { return FileSystem::readFile(path).value_or(""); }

// The text as Codex reads it; none when it is not TOML.
std::optional<toml::table> parsed(std::string_view text) {
    if (!Text::isValidUtf8(text)) return std::nullopt;  // the parser takes UTF-8 only, as Codex does
    try {
        return toml::parse(text);
    } catch (const toml::parse_error&) {
        return std::nullopt;
    }
}

// The commands of an event's handlers Codex runs as commands that name the hook tool, in order.
std::vector<std::string> toolCommands(const toml::table& root, std::string_view event) {
    std::vector<std::string> found;
    const toml::array* groups = root.at_path("hooks").as_table() ? root.at_path("hooks")[event].as_array() : nullptr;
    if (!groups) return found;
    for (const toml::node& group : *groups) {
        const toml::table* table = group.as_table();
        const toml::array* handlers = table ? table->get_as<toml::array>("hooks") : nullptr;
        if (!handlers) continue;
        for (const toml::node& handler : *handlers)
            if (const toml::table* entry = handler.as_table())
                if (const auto* command = entry->get_as<std::string>("command"))
                    if (const auto* type = entry->get_as<std::string>("type");
                        type && type->get() == "command" && HookCommand::toolName(command->get()))
                        found.push_back(command->get());
    }
    return found;
}

// Everything but the managed events' hooks and Codex's records.
toml::table othersOf(toml::table root) {
    if (toml::table* hooks = root.get_as<toml::table>("hooks")) {
        for (std::string_view event : CodexHooksFile::events) hooks->erase(event);
        hooks->erase("state");
        if (hooks->empty()) root.erase("hooks");
    }
    return root;
}

// NaN is never equal to itself: such a value is compared as its text.
bool sameOthers(const toml::table& a, const toml::table& b) {
    std::ostringstream first;
    std::ostringstream second;
    first << othersOf(a);
    second << othersOf(b);
    return first.str() == second.str();
}

// The file parses and runs exactly one group of ours per event, each the managed command of
// the tool at `hookPath`, and the rest is what `original` held.
void requireInstalled(const std::string& path, std::string_view hookPath, const std::optional<toml::table>& original) {
    const std::optional<toml::table> root = parsed(contentsOf(path));
    require(root.has_value(), "an installed file is TOML");
    for (std::string_view event : CodexHooksFile::events)
        require(toolCommands(*root, event) == std::vector<std::string>{CodexHooksFile::managedCommand(hookPath, event)},
                "an installed file runs the tool once per event, as installed");
    if (original) require(sameOthers(*original, *root), "install keeps everything else");
    CodexHookInstaller installer(path);
    require(installer.status().isInstalled(), "installed hooks are reported");
}

// Installs; false when the installer refuses the file, which it then leaves as it was.
bool installed(CodexHookInstaller& installer, const std::string& path, std::string_view hookPath) {
    const std::string before = contentsOf(path);
    try {
        installer.install(std::string(hookPath));
        return true;
    } catch (const ConfigurationError&) {
        require(contentsOf(path) == before, "a refused file is left as it was");
        return false;
    }
}

}  // namespace
}  // namespace corvane::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace corvane;
    using namespace corvane::fuzz;
    const ScratchFolder& scratch = ScratchFolder::shared();
    scratch.clear();
    const std::string contents(textOf(data, size));
    const std::string path = scratch.write("config.toml", contents);
    const std::optional<toml::table> original = parsed(contents);

    CodexHookInstaller installer(path);
    (void)installer.status();
    (void)installer.trust();
    try {
        installer.uninstall();
        if (original && contentsOf(path) != contents) {
            const std::optional<toml::table> after = parsed(contentsOf(path));
            require(after.has_value(), "uninstall leaves a file that is TOML");
            require(sameOthers(*original, *after), "uninstall keeps everything else");
        }
    } catch (const ConfigurationError&) {
        // What it could not remove is named.
    }
    (void)installer.status();

    FileSystem::writeFileAtomically(path, contents, 0600);
    if (!installed(installer, path, kHookPath)) return 0;
    requireInstalled(path, kHookPath, original);
    (void)installer.trust();
    const std::string once = contentsOf(path);
    require(installed(installer, path, kHookPath), "an installed file can be installed again");
    require(contentsOf(path) == once, "installing twice leaves the file as installing once wrote it");

    require(installed(installer, path, kMovedHookPath), "an installed file can be installed from another place");
    requireInstalled(path, kMovedHookPath, original);
    require(installed(installer, path, kHookPath), "an installed file can be installed back from the first place");
    requireInstalled(path, kHookPath, original);

    installer.uninstall();
    const std::string uninstalled = contentsOf(path);
    const std::optional<toml::table> root = parsed(uninstalled);
    require(root.has_value(), "uninstall leaves a file that is TOML");
    for (std::string_view event : CodexHooksFile::events)
        require(toolCommands(*root, event).empty(), "uninstall leaves no hook running the tool");
    if (original) require(sameOthers(*original, *root), "uninstall keeps everything else");
    require(!installer.status().isInstalled(), "nothing is reported installed after uninstall");
    installer.uninstall();
    require(contentsOf(path) == uninstalled, "uninstalling again writes nothing");
    (void)installer.trust();
    return 0;
}
