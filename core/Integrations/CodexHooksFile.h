// What a Codex configuration file holds of hooks, read a line at a time: the hook groups of the
// managed events in file order (the system's own told apart by what they run, wherever they
// stand), the managed block's marker lines, and the records of the hooks the user trusted.
//
// Codex runs a hook only once the user has trusted it in its hooks review. It keeps that trust
// in the same file, one table per hook handler:
//   [hooks.state."<config path>:<event in snake_case>:<group>:<handler>"]
//   trusted_hash = "sha256:<hex>"
// where group counts the event's "[[hooks.<Event>]]" tables over the whole file from 0, handler
// counts the entries of that group's "hooks" array from 0, and the hash is taken over what the
// handler runs (`trustedHash`). A record whose hash no longer matches is asked about again.
#pragma once

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Integrations/HookTrust.h"
#include "Integrations/TomlLines.h"

namespace corvane {

struct CodexHooksFile {
    // One "[[hooks.<Event>]]" table of a managed event.
    struct Group {
        enum class Kind {
            other,     // not the system's own
            ours,      // exactly one handler, the managed command, nothing else
            extended,  // runs the managed command beside settings or handlers of its own
        };
        std::string event;
        std::size_t index = 0;   // among the event's groups in the file, from 0
        std::size_t header = 0;  // the header's line
        std::size_t end = 0;     // one past its last line: the next table's header, or the end
        Kind kind = Kind::other;
        std::size_t handlerLine = 0;  // ours: the line of its "hooks" key
        std::string command{};        // ours: the command it runs
    };

    TomlLines::Document toml;
    std::vector<Group> groups{};         // in file order
    std::vector<std::size_t> markers{};  // lines of begin and end markers, of either name
    bool hasBeginMarker = false;         // the current name's begin marker is among them
    bool hasLegacyMarker = false;        // a marker of the former name is among them
    // From this line to the end, the text is what is left of a managed block cut short.
    std::optional<std::size_t> damagedFrom{};
    // "hooks" or "hooks.<Event>" of a managed event set in another form than a list of tables,
    // which TOML lets no "[[hooks.<Event>]]" join.
    std::optional<std::string> hooksInAnotherForm{};
    // The trust records: the record's key, and its trusted hash when it has one.
    std::map<std::string, std::optional<std::string>, std::less<>> records{};
    bool recordsInAnotherForm = false;  // records kept other than as one table each

    // Reads the text, which must outlive the value (the lines point into it).
    static CodexHooksFile read(std::string_view text);

    // The groups of an event of the given kind, in file order (those in the damaged end left out).
    std::vector<const Group*> groupsOf(std::string_view event, Group::Kind kind) const;
    // What Codex's records say of each managed hook, for a file Codex knows under any of
    // `fileNames` (the path as configured first); unknown where the file does not tell.
    HookTrust trust(const std::vector<std::string>& fileNames) const;

    // The command line that runs the hook relay tool at `hookBinaryPath` for an event.
    static std::string managedCommand(std::string_view hookBinaryPath, std::string_view event);
    // Whether a command is the managed one for the event: the tool's path as one shell word
    // whose last component is the tool's name (or its former name), then the event's arguments.
    static bool isManagedCommand(std::string_view command, std::string_view event);
    // The "hooks" line of a group that runs `command`.
    static std::string handlerLine(std::string_view command);
    // An event's name as Codex's records spell it: "UserPromptSubmit" is "user_prompt_submit".
    static std::string snakeCase(std::string_view event);
    // The hash Codex records for a handler it trusts: "sha256:" and the lowercase hexadecimal
    // SHA-256 of the compact JSON, keys sorted, of the event, the group's matcher where it has
    // one, and the handler (the command, run synchronously, with its time-out, 600 seconds
    // unless it names one).
    static std::string trustedHash(std::string_view event, std::string_view command,
                                   std::optional<std::string> matcher = std::nullopt,
                                   std::optional<long long> timeoutSeconds = std::nullopt);
};

}  // namespace corvane
