// What a Codex configuration file holds of hooks: the hook groups of the managed events in file
// order (the system's own told apart by what they run, wherever they stand), the managed block's
// marker lines, the records of the hooks the user trusted, and whether hooks are turned on. The
// lines are read one at a time, so that edits keep every other byte; the same text is also read
// by a TOML parser, as Codex reads it, and the two readings must agree before anything is told
// from them or written.
//
// Codex runs a hook only once the user has trusted it in its hooks review. It keeps that trust
// in the same file, one table per hook handler:
//   [hooks.state."<config path>:<event in snake_case>:<group>:<handler>"]
//   trusted_hash = "sha256:<hex>"
// where group counts the event's "[[hooks.<Event>]]" tables over the whole file from 0, handler
// counts the entries of that group's "hooks" array from 0, and the hash is taken over what the
// handler runs (`trustedHash`). A record whose hash no longer matches is asked about again.
#pragma once

#include <array>
#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Installers/HookTrust.h"
#include "Installers/TomlLines.h"

namespace corvane {

struct CodexHooksFile {
    // The Codex events that get a managed group, in the order they are written.
    static constexpr std::array<std::string_view, 3> events = {"SessionStart", "UserPromptSubmit", "Stop"};
    static constexpr std::string_view beginMarker = "# >>> corvane hooks (managed block — do not edit)";
    static constexpr std::string_view endMarker = "# <<< corvane hooks";
    // The markers under the system's former name: recognised, never written.
    static constexpr std::string_view legacyBeginMarker = "# >>> quenfold hooks (managed block — do not edit)";
    static constexpr std::string_view legacyEndMarker = "# <<< quenfold hooks";

    // One "[[hooks.<Event>]]" table of a managed event.
    struct Group {
        enum class Kind {
            other,  // not the system's own
            ours,   // exactly one handler, the managed command, nothing else
            // one handler and nothing else, running the tool otherwise than managed: the
            // system's, to take out
            stray,
            extended,  // runs the managed command beside settings or handlers of its own
        };
        std::string event;
        std::size_t index = 0;   // among the event's groups in the file, from 0
        std::size_t header = 0;  // the header's line
        std::size_t end = 0;     // one past its last line: the next table's header, or the end
        Kind kind = Kind::other;
        std::size_t handlerLine = 0;  // ours or stray: the line of its "hooks" key
        std::string command{};        // ours or stray: the command it runs
        bool inBlock = false;         // between a begin marker and the end marker after it

        // Ours or stray: the installer's to rewrite or take out.
        bool isTheSystems() const { return kind == Kind::ours || kind == Kind::stray; }
    };

    // One trust record "[hooks.state."<key>"]": its trusted hash when it has one, whether the
    // hook is turned on ("enabled", which Codex's hooks review sets to false for a hook turned
    // off there), and its lines.
    struct Record {
        std::optional<std::string> hash{};
        std::optional<bool> enabled{};
        std::size_t header = 0;  // the header's line
        std::size_t end = 0;     // one past its last line that sets or goes on with a value
        bool operator==(const Record&) const = default;
    };
    // A record's key taken apart: "<config path>:<event in snake_case>:<group>:<handler>".
    struct RecordKey {
        std::string path;
        std::string event;
        std::size_t group = 0;
        std::size_t handler = 0;
        std::string text() const;
        static std::optional<RecordKey> parse(std::string_view key);
    };

    TomlLines::Document toml;
    std::vector<Group> groups{};         // in file order
    std::vector<std::size_t> markers{};  // lines of begin and end markers, of either name
    bool hasBeginMarker = false;         // the current name's begin marker is among them
    bool hasLegacyMarker = false;        // a marker of the former name is among them
    // From this line to the end, the text is what is left of a managed block cut short at the
    // very end of the text: the header of the group it stopped in, whole or not, and as much of
    // that group's "hooks" line as was written, with nothing but blank lines after it; the text
    // ahead of it is TOML, and is what the parser's reading is taken from.
    std::optional<std::size_t> damagedFrom{};
    // "hooks" or "hooks.<Event>" of a managed event set in another form than a list of tables,
    // which TOML lets no "[[hooks.<Event>]]" join, and the line where it is.
    std::optional<std::string> hooksInAnotherForm{};
    std::size_t hooksInAnotherFormLine = 0;
    // The trust records by key.
    std::map<std::string, Record, std::less<>> records{};
    bool recordsInAnotherForm = false;  // records kept other than as one table each

    // Keys or values nested deeper than this are not handed to the TOML parser, which would
    // run out of stack on them; such a text is refused like one Codex cannot read.
    static constexpr std::size_t maxNesting = 256;

    // What the TOML parser read. Where the text is not TOML: the line and the parser's reason;
    // or where it nests deeper than `maxNesting`, the line where it does.
    struct TomlProblem {
        std::size_t line = 0;  // from 1
        std::string description;
        bool tooDeep = false;
        bool operator==(const TomlProblem&) const = default;
        // "line 4 is not TOML Codex can read (…)", with " of <path>" after the line when given.
        std::string told(std::string_view path = {}) const;
    };
    std::optional<TomlProblem> tomlProblem{};
    // The first line where the parser and the line reading disagree about the hook groups or the
    // records (a form the lines are not read in); nothing is told or written from such a file.
    std::optional<std::size_t> disagreesFrom{};
    // "[features] hooks", and "[features] codex_hooks", its former name, which Codex still
    // reads: false turns every hook off.
    std::optional<bool> hooksFeature{};
    std::optional<bool> formerHooksFeature{};
    // The line (from 1) of a top-level "profile" key, which Codex refuses to start with.
    std::optional<std::size_t> profileLine{};
    // The user's trust in projects, "[projects."<folder>"] trust_level", by the folder as written.
    std::map<std::string, std::string, std::less<>> projectTrust{};
    // "project_root_markers": the names whose presence in a folder makes it a project's root;
    // nothing where it is not set as a list of strings (Codex's own, ".git", then).
    std::optional<std::vector<std::string>> projectRootMarkers{};

    // Reads the text, which must outlive the value (the lines point into it, past a leading
    // byte-order mark, which Codex reads as if it were not there).
    static CodexHooksFile read(std::string_view text);
    static bool isBeginMarker(std::string_view line);
    static bool isEndMarker(std::string_view line);

    // The groups of an event of the given kind, in file order (those in the damaged end left out).
    std::vector<const Group*> groupsOf(std::string_view event, Group::Kind kind) const;
    // A configuration Codex reads over this one in the folder it is started in (a trusted
    // project's), as far as it tells of the hooks: what it sets under "[features]", or why Codex
    // cannot read it.
    struct Layer {
        std::string path;
        std::optional<bool> hooksFeature{};
        std::optional<bool> formerHooksFeature{};
        std::optional<std::string> unreadable{};  // "line 2 is not TOML Codex can read (…)"
        bool operator==(const Layer&) const = default;
    };
    // What Codex's records say of each managed hook, for a file Codex knows under any of
    // `fileNames`: a record counts when its path is one of them once both are normalised
    // lexically ("//", "/./", "/../"), never through links, as Codex spells the path. Unknown
    // where the file does not tell; a start refused where a top-level "profile" is set, or where
    // one of `layers` (read over this file, in order) cannot be read; turned off where
    // "[features] hooks" is false (or, where no layer sets it, "codex_hooks"), as the last layer
    // that sets it has it; a hook whose record says "enabled = false" is turned off, whatever it
    // was trusted for.
    HookTrust trust(const std::vector<std::string>& fileNames, const std::vector<Layer>& layers = {}) const;
    // What this file, read over the user's configuration as `path`, tells of the hooks.
    Layer asLayer(std::string path) const;

    // What a rewrite of a configuration may change, for `verifiedRewrite`.
    struct Rewrite {
        // Per event, the indices of the groups of the system's in the text before (all of them
        // leave what is the user's).
        std::map<std::string, std::vector<std::size_t>, std::less<>> systemsGroups{};
        // The records renamed (old key to new) and the records taken out.
        std::map<std::string, std::string, std::less<>> renamedRecords{};
        std::vector<std::string> droppedRecords{};
        // Per event, the command of the one group of the system's the text after must hold; none
        // for a text that must hold no group of the system's.
        std::optional<std::map<std::string, std::string, std::less<>>> commands{};
    };
    // Why `after` is not what the rewrite of `before` may write, or nothing when it is: it must
    // be TOML, hold exactly the groups of the system's the rewrite names (and none else running
    // the tool), every record the rewrite keeps under its new key, and everything else `before`
    // held, as the parser reads both. A `before` that is not TOML is compared in nothing but the
    // groups of the system's.
    static std::optional<std::string> verifiedRewrite(std::string_view before, std::string_view after,
                                                      const Rewrite& rewrite);

    // What follows the tool in the managed command of an event: " --source codex --event <Event>".
    static std::string managedArguments(std::string_view event);
    // The command line that runs the hook relay tool at `hookBinaryPath` for an event.
    static std::string managedCommand(std::string_view hookBinaryPath, std::string_view event);
    // Whether a command is the managed one for the event: the tool's path as one shell word
    // whose last component is the tool's name (or its former name), then the event's arguments.
    static bool isManagedCommand(std::string_view command, std::string_view event);
    // The header of the trust record of `key`, as Codex writes it.
    static std::string recordHeader(std::string_view key);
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
