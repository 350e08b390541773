// The command line of corvane-setup: stage the hook relay tool, install, report and remove an
// agent's managed hook entries (and Claude Code's status line), and write the starter policy.
// One pass over the arguments; everything it touches comes in through Services.
#pragma once

#include <functional>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Foundation/Environment.h"
#include "Integrations/AgentRegistry.h"
#include "Model/AgentKind.h"

namespace corvane {

class AgentIntegration;
class HookInstaller;

namespace SetupCommand {

inline constexpr std::string_view kAgentOption = "--agent";
inline constexpr std::string_view kHookPathOption = "--hook-path";
inline constexpr std::string_view kDefaultAgent = AgentSource::claudeCode;

struct StarterPolicy {
    bool wrote = false;  // false: a policy file was already there
    std::string path;    // the global policy file
};

struct Services {
    const Environment* environment = &Environment::process();
    const AgentRegistry* registry = nullptr;  // the shared registry when null
    // The running program's own file with its links resolved; never taken from the arguments,
    // which anyone starting the program can choose.
    std::optional<std::string> executablePath;
    // Where a relative "--hook-path" counts from.
    std::string currentFolder;
    // The installer of an adapter; the adapter's own when unset.
    std::function<std::unique_ptr<HookInstaller>(const AgentIntegration&)> installerFor;
    // Writes the starter global policy unless a file is there; throws on failure.
    std::function<StarterPolicy()> writeStarterPolicy;

    // The process's environment, the shared registry, "/proc/self/exe", the current folder,
    // the adapters' installers and the policy store's default global file.
    static Services system();
};

// The exit status of a command line that is not understood (nothing is done then).
inline constexpr int kUsageErrorStatus = 2;

// Runs one command line (the program name first); gives the exit status: 0, 1 when what it
// did failed, kUsageErrorStatus when the command line is not understood.
int run(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err, const Services& services);

// What a command line asks for.
struct CommandLine {
    std::optional<std::string> command{};  // none: only options were given
    std::optional<std::string> agent{};
    std::optional<std::string> hookPath{};
    bool help = false;  // "--help" or "-h" was given
    // The options given that the command does not use ("--hook-path" but to install, "--agent"
    // to init-policy), in the order of the usage: they change nothing it does.
    std::vector<std::string> ignored{};

    bool operator==(const CommandLine&) const = default;
};

// Reads a command line (the program name first); "--" ends the options. Throws
// Arguments::ArgumentError naming the first word not understood: an unknown option or command,
// an option without its value or given twice, a word after the command.
CommandLine read(const std::vector<std::string>& arguments);

// The usage text, naming every agent of the registry, every line ended by a line feed.
std::string usage(const AgentRegistry& registry = AgentRegistry::shared());

}  // namespace SetupCommand
}  // namespace corvane
