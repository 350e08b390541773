// Codex's config.toml, as any bytes, through the hook installer on a real file. Reading its
// status and trust never fails. Install either refuses and leaves the file as it was, or leaves
// exactly one group of ours per event under the begin marker, which a second install leaves byte
// for byte as it is and an install from another place (and back) rewrites to run the tool there,
// keeping the rest. Uninstall then leaves no group of ours and no marker, and every line that
// was not ours, in order.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Foundation/FileSystem.h"
#include "FuzzTarget.h"
#include "Integrations/CodexHookInstaller.h"
#include "Integrations/CodexHooksFile.h"
#include "Integrations/ConfigFileWriter.h"
#include "Integrations/TomlLines.h"

namespace corvane::fuzz {
namespace {

using Group = CodexHooksFile::Group;

constexpr std::string_view kHookPath = "/home/dev/.corvane/bin/corvane-hook";
// The tool staged again in another home folder, whose path needs quoting.
constexpr std::string_view kMovedHookPath = "/home/Jo O'Neil/.corvane/bin/corvane-hook";

std::string contentsOf(const std::string& path) { return FileSystem::readFile(path).value_or(""); }

bool isBlank(std::string_view line) { return line.find_first_not_of(" \t\r") == std::string_view::npos; }

// The text's lines that are not the installer's: every line but the header and "hooks" line of
// each group of ours, the markers, and what is left of a block cut short; blank lines left out.
std::vector<std::string> linesNotOurs(std::string_view text) {
    const CodexHooksFile file = CodexHooksFile::read(text);
    const std::size_t count = file.toml.lines.size();
    std::vector<bool> ours(count, false);
    for (const Group& group : file.groups) {
        if (group.kind != Group::Kind::ours) continue;
        ours[group.header] = true;
        ours[group.handlerLine] = true;
    }
    for (std::size_t marker : file.markers) ours[marker] = true;
    for (std::size_t line = file.damagedFrom.value_or(count); line < count; ++line) ours[line] = true;
    std::vector<std::string> kept;
    for (std::size_t line = 0; line < count; ++line)
        if (!ours[line] && !isBlank(file.toml.lines[line])) kept.emplace_back(file.toml.lines[line]);
    return kept;
}

// The file holds exactly one group of ours per event, each running the tool at `hookPath`, and
// none the user added to, under the begin marker.
void requireInstalled(const std::string& path, std::string_view hookPath) {
    const std::string text = contentsOf(path);
    const CodexHooksFile file = CodexHooksFile::read(text);
    require(file.hasBeginMarker && !file.hasLegacyMarker && !file.damagedFrom,
            "an installed file holds the current begin marker and no damaged block");
    for (std::string_view event : CodexHookInstaller::events) {
        const std::vector<const Group*> ours = file.groupsOf(event, Group::Kind::ours);
        require(ours.size() == 1, "an installed file holds one group of ours per event");
        require(ours.front()->command == CodexHooksFile::managedCommand(hookPath, event),
                "an installed group runs the tool installed");
        require(file.groupsOf(event, Group::Kind::extended).empty(), "an installed file holds no group added to");
    }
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

    CodexHookInstaller installer(path);
    (void)installer.status();
    (void)installer.trust();
    try {
        installer.uninstall();
    } catch (const ConfigurationError&) {
        // A group of ours the user added to stays, named.
    }
    (void)installer.status();

    FileSystem::writeFileAtomically(path, contents, 0600);
    if (!installed(installer, path, kHookPath)) return 0;
    requireInstalled(path, kHookPath);
    (void)installer.trust();
    const std::string once = contentsOf(path);
    require(installed(installer, path, kHookPath), "an installed file can be installed again");
    require(contentsOf(path) == once, "installing twice leaves the file as installing once wrote it");

    require(installed(installer, path, kMovedHookPath), "an installed file can be installed from another place");
    requireInstalled(path, kMovedHookPath);
    require(linesNotOurs(contentsOf(path)) == linesNotOurs(once), "installing from another place keeps the rest");
    require(installed(installer, path, kHookPath), "an installed file can be installed back from the first place");
    requireInstalled(path, kHookPath);
    require(linesNotOurs(contentsOf(path)) == linesNotOurs(once), "installing back keeps the rest");

    installer.uninstall();
    const std::string uninstalled = contentsOf(path);
    const CodexHooksFile file = CodexHooksFile::read(uninstalled);
    for (const Group& group : file.groups)
        require(group.kind == Group::Kind::other, "uninstall leaves no group of ours");
    require(file.markers.empty() && !file.damagedFrom, "uninstall leaves no marker");
    require(linesNotOurs(uninstalled) == linesNotOurs(contents), "uninstall keeps every line that was not ours");
    (void)installer.status();
    installer.uninstall();
    require(contentsOf(path) == uninstalled, "uninstalling again writes nothing");
    (void)installer.trust();
    return 0;
}
