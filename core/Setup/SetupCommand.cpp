#include "Setup/SetupCommand.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <exception>
#include <optional>
#include <ostream>
#include <string>
#include <variant>
#include <vector>

#include "Foundation/Arguments.h"
#include "Foundation/FileInterface.h"
#include "Foundation/Locations.h"
#include "Foundation/Path.h"
#include "Foundation/SystemError.h"
#include "Foundation/Text.h"
#include "Installers/ClaudeStatusLineInstaller.h"
#include "Installers/ConfigFileWriter.h"
#include "Installers/HookInstaller.h"
#include "Integrations/AgentIntegration.h"
#include "Integrations/AgentRegistry.h"
#include "Model/AgentKind.h"
#include "Policy/PolicyStore.h"
#include "Setup/HookBinaryStager.h"

namespace corvane::SetupCommand {

namespace {

std::string knownSources(const AgentRegistry& registry) {
    std::string text;
    for (const auto& integration : registry.all()) {
        if (!text.empty()) text += ", ";
        text += integration->source();
    }
    return text;
}

// What is said of an option the command does not use.
std::string ignoredNote(std::string_view option) {
    if (option == kAgentOption)
        return "Option '" + std::string(option) + "' is ignored: init-policy writes the one policy of every agent";
    return "Option '" + std::string(option) + "' is ignored: it goes with install only";
}

// Why the home folder cannot anchor the default locations, or nothing when it can. Without
// one, or with a relative one, every default location would be relative to wherever the
// program happens to run, and the agents would run whatever hook tool their working folder holds.
std::optional<std::string> homeFolderProblem(const Environment& environment) {
    const std::optional<std::string> home = Locations::homeFolder(environment);
    if (home && Path::isAbsolute(*home)) return std::nullopt;
    if (home && nonEmpty(environment, "HOME")) return "HOME is not an absolute path; set HOME to your home folder";
    return "No home folder; set HOME to your home folder";
}

// The commands, as the usage lists them; "help" prints the usage too.
constexpr std::array<std::string_view, 5> kCommands = {"install", "status", "uninstall", "init-policy", "help"};

// The hooks trusted for another command than the one now written, by name.
std::string changedLine(std::string_view agent, const std::vector<std::string>& events) {
    return "Changed since trusted: " + Text::joined(events, ", ") + " (" + std::string(agent) +
           " asks again before it runs " + (events.size() == 1 ? "it" : "them") + ").";
}

// Where the agent's configuration keeps it from running any hook: hooks turned off, or a key it
// refuses to start with. None where it does not.
std::optional<std::string> runsNoneLine(std::string_view agent, const HookTrust& trust) {
    const std::string name(agent);
    if (const auto* off = std::get_if<HookTrust::TurnedOff>(&trust.value)) {
        if (off->file.empty())
            return name + " has hooks turned off (" + off->setting + "), so it runs none of these hooks.";
        return name + " has hooks turned off in this folder (" + off->setting + " in " + off->file +
               ", the configuration of a project " + name + " trusts), so it runs none of these hooks here.";
    }
    if (const auto* refused = std::get_if<HookTrust::StartRefused>(&trust.value)) {
        if (refused->file.empty())
            return name + " refuses to start with the top-level key " + refused->key + " on line " +
                   std::to_string(refused->line) + ", so it runs none of these hooks.";
        return name + " does not start in this folder: it cannot read " + refused->file +
               ", the configuration of a project it trusts (" + refused->why +
               "), so it runs none of these hooks here.";
    }
    return std::nullopt;
}

// The hooks turned off in the agent's hooks review, by name.
std::string turnedOffHooksLine(std::string_view agent, const std::vector<std::string>& events) {
    return "Turned off: " + Text::joined(events, ", ") + " (" + std::string(agent) + " does not run " +
           (events.size() == 1 ? "it until it is" : "them until they are") + " turned on again in its hooks review).";
}

// What an agent that runs hooks only once the user trusted them tells of the managed ones: one
// line when they share a state, else one line per state naming its hooks.
std::vector<std::string> trustLines(std::string_view agent, const HookTrust& trust) {
    const std::string name(agent);
    if (!trust.isNeeded()) return {};
    if (trust.isUnknown()) return {"Whether " + name + " trusts these hooks cannot be told from its configuration."};
    if (std::optional<std::string> none = runsNoneLine(name, trust)) return {*none};
    const std::vector<std::string> trusted = trust.events(HookTrust::State::trusted);
    const std::vector<std::string> changed = trust.events(HookTrust::State::changed);
    const std::vector<std::string> notTrusted = trust.events(HookTrust::State::notTrusted);
    const std::vector<std::string> turnedOff = trust.events(HookTrust::State::turnedOff);
    const std::size_t states = !trusted.empty() + !changed.empty() + !notTrusted.empty() + !turnedOff.empty();
    if (states == 1) {
        if (!trusted.empty()) return {"Trusted: " + name + " runs these hooks."};
        if (!changed.empty()) return {"Changed since trusted: " + name + " asks again before it runs these hooks."};
        if (!turnedOff.empty())
            return {"Turned off: " + name +
                    " runs none of these hooks until they are turned on again in its hooks "
                    "review."};
        return {"Not trusted yet: " + name + " runs these hooks only once they are trusted in its hooks review."};
    }
    std::vector<std::string> lines;
    if (!trusted.empty()) lines.push_back("Trusted: " + Text::joined(trusted, ", ") + ".");
    if (!changed.empty()) lines.push_back(changedLine(name, changed));
    if (!notTrusted.empty())
        lines.push_back("Not trusted yet: " + Text::joined(notTrusted, ", ") + " (" + name + " runs " +
                        (notTrusted.size() == 1 ? "it only once it is" : "them only once they are") +
                        " trusted in its hooks review).");
    if (!turnedOff.empty()) lines.push_back(turnedOffHooksLine(name, turnedOff));
    return lines;
}

// The agent's own folder variable, when it names no one folder, is not used: says so and why.
void printUnusedFolderVariable(std::ostream& out, const HookInstaller& installer) {
    if (const std::optional<std::string> why = installer.unusedFolderVariable()) out << *why << '\n';
}

std::string workingFolder() {
    std::string buffer(4096, '\0');
    if (::getcwd(buffer.data(), buffer.size()) == nullptr) return {};
    buffer.resize(std::char_traits<char>::length(buffer.c_str()));
    return buffer;
}

int initPolicy(std::ostream& out, std::ostream& err, const Services& services) {
    try {
        const StarterPolicy result = services.writeStarterPolicy();
        out << (result.wrote ? "Wrote starter policy → " : "Policy already exists: ") << result.path << '\n';
        return 0;
    } catch (const std::exception& error) {
        err << "Could not write policy: " << error.what() << '\n';
        return 1;
    }
}

// The hook relay tool to stage: the named one, else the one shipped beside this program.
std::optional<std::string> sourceHook(const CommandLine& line, const Services& services) {
    if (const std::optional<std::string>& path = line.hookPath)
        return Path::isAbsolute(*path) ? *path : Path::join(services.currentFolder, *path);
    return HookBinaryStager::locateSourceHook(services.executablePath);
}

// Why staging failed. The hook tool's path comes from the command line: where the failure is
// of that path, it is shown as words from outside are, quoted, escaped and cut short.
std::string stagingFailure(const std::exception& error, const std::string& source) {
    if (const auto* system = dynamic_cast<const SystemError*>(&error); system && system->path == source)
        return system->operation + " " + Text::quotedForMessage(source) + ": " + SystemError::reason(system->code);
    return error.what();
}

int install(const CommandLine& line, const AgentIntegration& agent, HookInstaller& installer, std::ostream& out,
            std::ostream& err, const Services& services) {
    const auto source = sourceHook(line, services);
    if (!source) {
        err << HookBinaryStager::binaryName << " was not found next to this tool; name it with " << kHookPathOption
            << " PATH.\n";
        return 1;
    }
    HookBinaryStager::Staged staged;
    try {
        staged = HookBinaryStager::stageRevertibly(*source, HookBinaryStager::defaultStagedPath(*services.environment));
    } catch (const std::exception& error) {
        err << "Install failed: " << stagingFailure(error, *source) << '\n';
        return 1;
    }
    // The hooks, and the status line where the agent shows one, in one update, read back; an
    // install that fails takes back the tool it staged, so a failure leaves nothing behind.
    std::optional<bool> chained;
    try {
        chained = installer.installWithStatusLine(staged.path);
    } catch (const std::exception& error) {
        HookBinaryStager::revert(staged);
        err << "Install failed: " << error.what() << '\n';
        return 1;
    }
    const std::string name(displayName(agent.kind()));
    out << "Installed " << name << " hooks → " << installer.configPath() << '\n';
    printUnusedFolderVariable(out, installer);
    out << "Hook binary → " << staged.path << '\n';
    // Where the agent trusts hooks one by one: which of them it asks about again, because the
    // command it trusted is no longer the one written, and whether any still waits.
    const HookTrust trust = installer.trust();
    if (const std::vector<std::string> changed = trust.events(HookTrust::State::changed); !changed.empty())
        out << changedLine(name, changed) << '\n';
    if (const std::vector<std::string> off = trust.events(HookTrust::State::turnedOff); !off.empty())
        out << turnedOffHooksLine(name, off) << '\n';
    if (std::optional<std::string> none = runsNoneLine(name, trust))
        out << *none << '\n';
    else if (trust.isUnknown() || !trust.events(HookTrust::State::notTrusted).empty())
        out << name << " runs these hooks only once they are trusted in its hooks review.\n";
    if (chained) {
        out << (*chained ? "Status-line bridge installed (existing status line chained, display unchanged)\n"
                         : "Status-line bridge installed (there was no status line, so none is shown)\n");
        if (trust.isTurnedOff()) out << name << " shows no status line either while its hooks are turned off.\n";
    }
    return 0;
}

int status(const AgentIntegration& agent, const HookInstaller& installer, std::ostream& out) {
    const HookInstallStatus status = installer.status();
    const std::string_view name = displayName(agent.kind());
    out << name;
    if (status.isInstalled())
        out << ": installed";
    else if (auto detail = status.conflict())
        out << ": conflict — " << *detail;
    else
        out << ": not installed";
    out << '\n';
    out << "Configuration: " << installer.configPath() << '\n';
    printUnusedFolderVariable(out, installer);
    if (status.isNotInstalled())
        if (const std::optional<std::string> why = installer.unreadable())
            out << name << " cannot read it: " << *why << ".\n";
    if (status.isInstalled())
        for (const std::string& line : trustLines(name, installer.trust())) out << line << '\n';
    return 0;
}

// The agents whose configuration still runs the hook tool: their hooks, or Claude Code's
// status line.
std::vector<std::string> agentsRunningTheTool(const AgentRegistry& registry, const Services& services) {
    std::vector<std::string> names;
    for (const auto& agent : registry.all()) {
        const std::unique_ptr<HookInstaller> installer =
            services.installerFor ? services.installerFor(*agent) : agent->installer();
        bool runs = !installer->status().isNotInstalled();
        if (!runs && agent->kind() == AgentKind::claudeCode)
            runs = ClaudeStatusLineInstaller(std::nullopt, *services.environment).isInstalled();
        if (runs) names.emplace_back(displayName(agent->kind()));
    }
    return names;
}

// What uninstall leaves behind, or took away beside the entries: the agent's file and the
// folders made for it when nothing was left in them, the backup of the user's file, the staged
// hook tool.
std::vector<std::string> leftBehind(const std::string& configPath, const AgentRegistry& registry,
                                    const Services& services) {
    std::vector<std::string> lines;
    FileInterface& files = FileInterface::real();
    // Where a link stands for the file, the file it leads to is the one deleted.
    std::string real = configPath;
    try {
        real = Path::standardized(ConfigFileWriter::realFile(configPath));
    } catch (const SystemError&) {
    }
    if (!files.entryKind(real)) {
        lines.push_back("Deleted " + real + " (install had created it, and nothing else was in it)");
        // With it, the folders install made for it that nothing else was in.
        std::string gone;
        for (std::string folder = Path::parent(real); !folder.empty() && folder != "/" && !files.entryKind(folder);
             folder = Path::parent(folder))
            gone = folder;
        if (!gone.empty())
            lines.push_back("Deleted " + gone + " (install had created the folder, and nothing else was in it)");
    }
    if (const std::string backup = ConfigFileWriter::backupPath(configPath); files.entryKind(backup))
        lines.push_back("Backup of the file as it was before install kept → " + backup);
    const std::string staged = HookBinaryStager::defaultStagedPath(*services.environment);
    if (files.entryKind(staged)) {
        const std::vector<std::string> users = agentsRunningTheTool(registry, services);
        if (users.empty())
            lines.push_back("Hook binary kept → " + staged + " (no agent runs it now; delete it if nothing else does)");
        else
            lines.push_back("Hook binary kept → " + staged + " (" + Text::joined(users, ", ", " and ") + " still " +
                            (users.size() == 1 ? "runs" : "run") + " it)");
    }
    return lines;
}

int uninstall(const AgentIntegration& agent, HookInstaller& installer, const AgentRegistry& registry, std::ostream& out,
              std::ostream& err, const Services& services) {
    const std::string_view name = displayName(agent.kind());
    try {
        // A file another program emptied moments ago to write it would read as holding nothing.
        ConfigFileWriter::waitWhileBeingWritten(installer.configPath());
        // "Removed" is said only of what was there and is gone.
        const HookInstaller::Removal removal = installer.uninstallWithStatusLine();
        if (const HookInstallStatus left = installer.status(); !left.isNotInstalled()) {
            err << "Uninstall failed: " << installer.configPath() << " still holds " << name << " hooks of Corvane"
                << (left.conflict() ? " (" + *left.conflict() + ")" : std::string()) << '\n';
            return 1;
        }
        if (!removal.entries && !removal.statusLine) {
            out << "Nothing to remove: no " << name << " managed hooks in " << installer.configPath()
                << (FileInterface::real().entryKind(installer.configPath()) ? "" : " (there is no such file)") << '\n';
            printUnusedFolderVariable(out, installer);
            return 0;
        }
        out << "Removed " << name << " managed hooks from " << installer.configPath() << '\n';
        printUnusedFolderVariable(out, installer);
        if (removal.statusLine)
            out << (removal.statusLineGivenBack
                        ? "Status-line bridge removed (previous status line given back)\n"
                        : "Status-line bridge removed (there was no status line before, so none is set)\n");
        if (removal.writtenWhole)
            out << "Rewrote " << installer.configPath() << " whole: " << *removal.writtenWhole << ".\n";
        for (const std::string& line : leftBehind(installer.configPath(), registry, services)) out << line << '\n';
        return 0;
    } catch (const std::exception& error) {
        err << "Uninstall failed: " << error.what() << '\n';
        return 1;
    }
}

}  // namespace

Services Services::system() {
    Services services;
    services.environment = &Environment::process();
    services.registry = &AgentRegistry::shared();
    services.executablePath = FileInterface::real().realPath("/proc/self/exe");
    services.currentFolder = workingFolder();
    services.installerFor = [](const AgentIntegration& agent) { return agent.installer(); };
    services.writeStarterPolicy = [] {
        const Environment& environment = Environment::process();
        const PolicyStore store{PolicyStore::defaultGlobalFilePath(environment)};
        // A relative place would be wherever the program happens to run.
        if (!Path::isAbsolute(store.globalFilePath)) {
            if (environment.get(PolicyStore::policyHomeVariable))
                throw ConfigurationError(std::string(PolicyStore::policyHomeVariable) +
                                         " is not an absolute path; set it to the policy's folder");
            throw ConfigurationError(
                homeFolderProblem(environment).value_or(store.globalFilePath + " is not an absolute path"));
        }
        const bool wrote = store.writeTemplateIfMissing(std::nullopt);
        return StarterPolicy{wrote, store.globalFilePath};
    };
    return services;
}

CommandLine read(const std::vector<std::string>& arguments) {
    const Arguments::Reading reading = Arguments::read(arguments, {kAgentOption, kHookPathOption}, {"--help", "-h"});
    CommandLine line;
    line.help = !reading.flags.empty();
    if (auto agent = reading.values.find(kAgentOption); agent != reading.values.end()) line.agent = agent->second;
    if (auto path = reading.values.find(kHookPathOption); path != reading.values.end()) line.hookPath = path->second;
    if (!reading.words.empty()) {
        line.command = reading.words.front();
        if (std::find(kCommands.begin(), kCommands.end(), *line.command) == kCommands.end())
            throw Arguments::ArgumentError("Unknown command " + Text::quotedForMessage(*line.command) +
                                           ". Known: " + Text::joined(kCommands, ", ", ", "));
        if (reading.words.size() > 1)
            throw Arguments::ArgumentError("Unexpected argument " + Text::quotedForMessage(reading.words[1]));
    }
    // An option a command does not use is no word mistyped: it names nothing else the command
    // could do, so the command runs, and is told it was ignored.
    if (line.agent && line.command == "init-policy") line.ignored.emplace_back(kAgentOption);
    if (line.hookPath && line.command != "install") line.ignored.emplace_back(kHookPathOption);
    return line;
}

std::string usage(const AgentRegistry& registry) {
    std::vector<std::string> sources;
    for (const auto& integration : registry.all()) sources.emplace_back(integration->source());
    std::string agents = "[";
    agents.append(kAgentOption).append(" ").append(Text::joined(sources, "|")).append("]");
    std::string text = "corvane-setup — wire a coding agent's hooks to the notch\n\nUSAGE:\n";
    text.append("  corvane-setup install     ").append(agents).append(" [--hook-path PATH]\n");
    text.append("  corvane-setup status      ").append(agents).append("\n");
    text.append("  corvane-setup uninstall   ").append(agents).append("\n");
    text.append("  corvane-setup init-policy   write a starter ~/.corvane/policy.yaml\n\n");
    text.append("The agent is ").append(kDefaultAgent).append(" unless --agent names another.\n");
    return text;
}

int run(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err, const Services& services) {
    const AgentRegistry& registry = services.registry ? *services.registry : AgentRegistry::shared();
    // Nothing is done for a line not understood: a word mistyped could name another agent or
    // command than the one meant.
    const auto notUnderstood = [&err, &registry](const std::string& problem) {
        err << problem << "\n\n" << usage(registry);
        return kUsageErrorStatus;
    };
    CommandLine line;
    try {
        line = read(arguments);
    } catch (const Arguments::ArgumentError& error) {
        return notUnderstood(error.what());
    }
    for (const std::string& option : line.ignored) err << ignoredNote(option) << '\n';
    if (line.help) {
        out << usage(registry);
        return 0;
    }
    if (line.command == "init-policy") return initPolicy(out, err, services);

    const std::string agentSource = line.agent.value_or(std::string(kDefaultAgent));
    const auto agent = registry.find(agentSource);
    if (!agent)
        return notUnderstood("Unknown agent " + Text::quotedForMessage(agentSource) +
                             ". Known: " + knownSources(registry));
    if (!line.command || line.command == "help") {
        out << usage(registry);
        return 0;
    }
    const std::string& word = *line.command;
    if (const std::optional<std::string> problem = homeFolderProblem(*services.environment)) {
        // Status reports what it finds; only the commands that would write fail.
        if (word == "status") {
            out << *problem << '\n';
            return 0;
        }
        err << *problem << '\n';
        return 1;
    }

    std::unique_ptr<HookInstaller> installer =
        services.installerFor ? services.installerFor(*agent) : agent->installer();
    if (word == "install") return install(line, *agent, *installer, out, err, services);
    if (word == "status") return status(*agent, *installer, out);
    return uninstall(*agent, *installer, registry, out, err, services);
}

}  // namespace corvane::SetupCommand
