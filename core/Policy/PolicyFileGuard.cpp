#include "Policy/PolicyFileGuard.h"

#include <fnmatch.h>

#include <algorithm>
#include <array>
#include <functional>
#include <initializer_list>
#include <memory>
#include <span>
#include <unordered_set>
#include <vector>

#include "Foundation/FileInterface.h"
#include "Foundation/Locations.h"
#include "Foundation/Path.h"
#include "Foundation/TextUtf8.h"
#include "Model/PermissionRequest.h"
#include "Policy/PolicyStore.h"
#include "Policy/ShellWords.h"
#include "Policy/TargetResolution.h"

namespace corvane::PolicyFileGuard {

namespace {

using ShellWords::Word;

constexpr std::string_view kFolderName = Locations::kDotFolder;
// Where a shell command's words are cut into pieces as well, besides blanks: operators, groups,
// brace expansions, and the "=" and ":" that join a path to an option or a list.
constexpr std::string_view kWordBreaks = " \t\n\v\f\r;&|<>()`{},=:";

constexpr Texts kPolicyTexts{reason, refusal, unanswered};
constexpr Texts kHookSettingsTexts{hookSettingsReason, hookSettingsRefusal, hookSettingsUnanswered};

// Whether the step is ".corvane" in any letter case.
bool isPolicyFolderName(std::string_view step) {
    return std::equal(step.begin(), step.end(), kFolderName.begin(), kFolderName.end(),
                      [](char a, char b) { return Text::lowercasedAscii(a) == b; });
}

bool hasPolicyFolderStep(std::string_view path) {
    const std::vector<std::string_view> steps = Path::components(path);
    return std::any_of(steps.begin(), steps.end(), isPolicyFolderName);
}

bool hasGlob(std::string_view word) { return word.find_first_of("*?[") != std::string_view::npos; }

bool globMatches(const std::string& pattern, const std::string& name) {
    return ::fnmatch(pattern.c_str(), name.c_str(), FNM_PATHNAME | FNM_PERIOD | FNM_CASEFOLD) == 0;
}

bool isWordBreak(char c) { return kWordBreaks.find(c) != std::string_view::npos; }

// Gives `read` each piece of the text cut at kWordBreaks; and, where one of the `whole` names
// stands in the text as a whole step (a "/", a break or an end on either side), each piece cut
// only at the other breaks that holds it. A path whose steps hold a blank, "=", "," or "&" (which
// also join a path to an option or a list: "of=…", "a,b") is so read whole wherever it starts.
// Linear in the text's length for each name.
void forEachPiece(std::string_view text, std::span<const std::string> whole,
                  const std::function<void(std::string_view)>& read) {
    const auto cut = [&](const std::vector<bool>& kept, bool onlyKeeping) {
        std::size_t start = 0;
        bool keeps = false;
        for (std::size_t i = 0; i <= text.size(); ++i) {
            if (i < text.size() && (!isWordBreak(text[i]) || kept[i])) {
                keeps = keeps || kept[i];
                continue;
            }
            if (i > start && (keeps || !onlyKeeping)) read(text.substr(start, i - start));
            start = i + 1;
            keeps = false;
        }
    };
    std::vector<bool> kept(text.size(), false);
    cut(kept, false);
    bool any = false;
    for (const std::string& name : whole) {
        for (std::size_t at = text.find(name); !name.empty() && at != std::string_view::npos;
             at = text.find(name, at + 1)) {
            const std::size_t end = at + name.size();
            const bool starts = at == 0 || text[at - 1] == '/' || isWordBreak(text[at - 1]);
            const bool ends = end == text.size() || text[end] == '/' || isWordBreak(text[end]);
            if (!starts || !ends) continue;
            for (std::size_t i = at; i < end; ++i) {
                if (isWordBreak(text[i])) any = kept[i] = true;
            }
        }
    }
    if (any) cut(kept, true);
}

// The kind that wins when a call reaches several: the policy's.
void note(std::optional<Kind>& found, std::optional<Kind> kind) {
    if (kind && (!found || *kind == Kind::policy)) found = kind;
}

// The guarded places besides every ".corvane", absolute and tidied, each as named and where its
// links lead.
class Places {
public:
    // How much of a place is guarded.
    enum class Reach { itself, entries, everything };
    struct Place {
        std::string path;
        Kind kind;
        Reach reach;
    };

    static Places of(const std::string& globalFilePath, const std::optional<std::string>& projectRoot,
                     const PolicyRule::PathContext& context, const Environment& environment,
                     const Locations::AgentFolderValues& agentFolders, const FileInterface& files) {
        Places places(files);
        std::optional<std::string> global = globalFilePath;
        if (!Path::isAbsolute(globalFilePath)) {
            // The store opens a relative path in the current folder.
            const std::optional<std::string> current = files.realPath(".");
            global = current ? std::optional(Path::join(*current, globalFilePath)) : std::nullopt;
        }
        if (global) {
            places.add(Path::parent(*global), Kind::policy, Reach::entries);
            places.add(*global, Kind::policy, Reach::itself);
        }

        std::vector<std::string> homes;
        for (const std::optional<std::string>& home : {context.homeFolder, Locations::homeFolder(environment)}) {
            if (home && Path::isAbsolute(*home)) homes.push_back(*home);
        }
        std::vector<std::string> claudeFolders{Locations::claudeFolder(environment)};
        std::vector<std::string> codexFolders{Locations::codexHome(environment)};
        // The agent's own folders, as its hook told them. They only add places: whatever a call
        // over the socket says (a payload may be forged), every place above stays guarded.
        for (auto [value, into] : {std::pair{&agentFolders.claudeFolder, &claudeFolders},
                                   std::pair{&agentFolders.codexHome, &codexFolders}}) {
            if (const std::optional<std::string> folder = Locations::agentFolderNamed(*value)) into->push_back(*folder);
        }
        for (const std::string& home : homes) {
            claudeFolders.push_back(Path::join(home, Locations::kClaudeFolderName));
            codexFolders.push_back(Path::join(home, Locations::kCodexFolderName));
            places.add(Path::join(Path::join(home, kFolderName), Locations::kHookToolFolder), Kind::hookSettings,
                       Reach::everything);
        }
        for (const std::string& folder : claudeFolders) {
            places.add(folder, Kind::hookSettings, Reach::itself);
            places.add(Path::join(folder, Locations::kClaudeSettingsFile), Kind::hookSettings, Reach::itself);
        }
        for (const std::string& folder : codexFolders) {
            places.add(folder, Kind::hookSettings, Reach::itself);
            places.add(Path::join(folder, Locations::kCodexConfigurationFile), Kind::hookSettings, Reach::itself);
        }

        if (!projectRoot || !Path::isAbsolute(*projectRoot)) return places;
        // A linked worktree is judged by its main checkout's file too (see ProjectCheckout), and
        // Claude Code started there reads that checkout's settings.
        for (const std::string& root : PolicyStore::projectRoots(*projectRoot, files)) {
            const std::string file = PolicyStore::projectFilePath(root);
            places.add(Path::parent(file), Kind::policy, Reach::entries);
            places.add(file, Kind::policy, Reach::itself);
            const std::string claude = Path::join(root, Locations::kClaudeFolderName);
            places.add(claude, Kind::hookSettings, Reach::itself);
            places.add(Path::join(claude, Locations::kClaudeSettingsFile), Kind::hookSettings, Reach::itself);
            places.add(Path::join(claude, Locations::kClaudeLocalSettingsFile), Kind::hookSettings, Reach::itself);
            places.add(Path::join(root, Locations::kCodexFolderName), Kind::hookSettings, Reach::everything);
        }
        return places;
    }

    // What an absolute, tidied path (as named or where it really is) would change. A place of the
    // hook's counts before the ".corvane" step: the staged hook tool lies in one.
    std::optional<Kind> kindOf(const std::string& path) const {
        std::optional<Kind> found;
        const std::string parent = Path::parent(path);
        for (const Place& place : places_) {
            if (!covers(place, path, parent)) continue;
            if (place.kind == Kind::hookSettings) return Kind::hookSettings;
            found = place.kind;
        }
        if (found || hasPolicyFolderStep(path)) return Kind::policy;
        return std::nullopt;
    }

    // The files the places were found in, and the request's paths are read in.
    const FileInterface& files() const { return *files_; }

    // The places' steps that hold a word break (see forEachPiece).
    const std::vector<std::string>& namesWithBreaks() const { return namesWithBreaks_; }

    // What a command run in this folder can change by a plain name.
    std::optional<Kind> kindOfFolder(const std::string& folder) const {
        std::optional<Kind> found;
        for (const Place& place : places_) {
            const bool plainNames = (place.reach == Reach::entries && place.path == folder) ||
                                    (place.reach == Reach::everything && covers(place, folder, Path::parent(folder)));
            if (plainNames) note(found, place.kind);
        }
        if (!found && hasPolicyFolderStep(folder)) return Kind::policy;
        return found;
    }

    // What an absolute, tidied pattern could name.
    std::optional<Kind> kindOfPattern(const std::string& pattern) const {
        std::optional<Kind> found;
        for (const std::string_view step : Path::components(pattern)) {
            if (hasGlob(step) && globMatches(std::string(step), std::string(kFolderName))) found = Kind::policy;
        }
        for (const Place& place : places_) {
            bool matches = globMatches(pattern, place.path);
            if (place.reach == Reach::entries) matches = matches || globMatches(Path::parent(pattern), place.path);
            if (place.reach == Reach::everything) {
                for (std::size_t slash = pattern.find('/', 1); !matches && slash != std::string::npos;
                     slash = pattern.find('/', slash + 1)) {
                    matches = globMatches(pattern.substr(0, slash), place.path);
                }
            }
            if (matches) note(found, place.kind);
        }
        return found;
    }

    // What a relative path read in a folder that cannot be told could name: its steps (any
    // leading ".." dropped) end a guarded place, or lead from such an ending into it as far as
    // the place reaches.
    std::optional<Kind> kindOfEnding(std::string_view relative) const {
        const std::string tidy = Path::standardized(relative);
        std::vector<std::string_view> steps = Path::components(tidy);
        steps.erase(steps.begin(),
                    std::find_if(steps.begin(), steps.end(), [](std::string_view s) { return s != ".."; }));
        if (steps.empty() || (steps.size() == 1 && steps.front() == ".")) return std::nullopt;
        std::optional<Kind> found;
        for (const Place& place : places_) {
            const std::vector<std::string_view> placeSteps = Path::components(place.path);
            for (std::size_t k = 1; k <= std::min(steps.size(), placeSteps.size()); ++k) {
                const std::size_t below = steps.size() - k;
                const bool reaches =
                    place.reach == Reach::everything || (place.reach == Reach::entries ? below <= 1 : below == 0);
                if (reaches && std::equal(steps.begin(), steps.begin() + static_cast<std::ptrdiff_t>(k),
                                          placeSteps.end() - static_cast<std::ptrdiff_t>(k))) {
                    note(found, place.kind);
                }
            }
        }
        if (std::any_of(steps.begin(), steps.end(), isPolicyFolderName)) found = Kind::policy;
        return found;
    }

private:
    // Whether the place holds the path, whose parent is `parent`.
    static bool covers(const Place& place, const std::string& path, const std::string& parent) {
        if (path == place.path) return true;
        switch (place.reach) {
            case Reach::itself: return false;
            case Reach::entries: return parent == place.path;
            case Reach::everything:
                return place.path == "/" || (path.starts_with(place.path) && path[place.path.size()] == '/');
        }
        return false;
    }

    void add(const std::string& path, Kind kind, Reach reach) {
        if (!Path::isAbsolute(path)) return;
        const std::string tidy = Path::standardized(path);
        for (const std::optional<std::string>& where :
             {std::optional(tidy), TargetResolution::locate(tidy, *files_).path}) {
            if (!where) continue;
            Place place{Path::standardized(*where), kind, reach};
            const bool known = std::any_of(places_.begin(), places_.end(), [&](const Place& p) {
                return p.path == place.path && p.kind == place.kind && p.reach == place.reach;
            });
            if (known) continue;
            for (const std::string_view step : Path::components(place.path)) {
                const bool breaks = std::any_of(step.begin(), step.end(), isWordBreak);
                if (breaks &&
                    std::find(namesWithBreaks_.begin(), namesWithBreaks_.end(), step) == namesWithBreaks_.end())
                    namesWithBreaks_.emplace_back(step);
            }
            places_.push_back(std::move(place));
        }
    }

    explicit Places(const FileInterface& files) : files_(&files) {}

    const FileInterface* files_;
    std::vector<Place> places_;
    std::vector<std::string> namesWithBreaks_;
};

// The folders a shell command's relative words are read in at one point of the command.
struct Folders {
    // The most folders followed; past them the shell is somewhere that cannot be told.
    static constexpr std::size_t kMost = 32;
    using List = std::vector<std::string>;
    // Absolute, at most kMost. Shared, unchanged, by the commands between two folder changes.
    std::shared_ptr<const List> known = std::make_shared<const List>();
    bool untold = false;  // a "cd" led where it cannot be told
};

// Reads paths for one request.
class Judge {
public:
    Judge(const Places& places, const PolicyRule::PathContext& context) : places_(places), context_(context) {}

    // The absolute paths a path names: "~" in the home folder, a relative one in each folder.
    std::vector<std::string> absolutes(std::string_view path, const Folders& folders) const {
        if (path == "~" || path.starts_with("~/") || Path::isAbsolute(path)) {
            const std::optional<std::string> absolute = context_.absolute(path);
            return absolute ? std::vector<std::string>{*absolute} : std::vector<std::string>{};
        }
        if (path.empty()) return {};
        std::vector<std::string> found;
        for (const std::string& folder : *folders.known) found.push_back(Path::join(folder, path));
        return found;
    }

    // What a path would change, read tidied and, unless only `tidied`, as the kernel opens it
    // (links followed where they stand, "link/.." in the link's destination); with `patterns`,
    // a "*", "?" or "[" in it is also read as the shell's pattern.
    std::optional<Kind> kindOfPath(std::string_view path, const Folders& folders, bool patterns,
                                   bool tidied = false) const {
        std::optional<Kind> found;
        for (const std::string& absolute : absolutes(path, folders)) {
            const std::string tidy = Path::standardized(absolute);
            note(found, places_.kindOf(tidy));
            if (patterns && hasGlob(path)) note(found, places_.kindOfPattern(tidy));
            if (tidied) continue;
            // As the system opens it and, when a ".." makes a difference, as a tool that tidies
            // paths first would open it.
            std::vector<std::string_view> readings{absolute};
            const std::vector<std::string_view> steps = Path::components(absolute);
            if (std::find(steps.begin(), steps.end(), "..") != steps.end()) readings.push_back(tidy);
            for (const std::string_view reading : readings) {
                if (const std::optional<std::string> real = TargetResolution::locate(reading, files()).path) {
                    note(found, places_.kindOf(Path::standardized(*real)));
                }
            }
        }
        const bool relative = !Path::isAbsolute(path) && path != "~" && !path.starts_with("~/");
        if (relative && folders.untold && !tidied) note(found, places_.kindOfEnding(path));
        if (!found && hasPolicyFolderStep(path)) found = Kind::policy;
        return found;
    }

    // What a word the shell reads would change, whole or in pieces; a part behind an expansion
    // that cannot be told is read as an ending. The pieces read as paths are added to `read`.
    std::optional<Kind> kindOfWord(const Word& word, const Folders& folders,
                                   std::unordered_set<std::string>* read = nullptr) const {
        std::optional<Kind> found;
        const std::string_view text = word.text;
        const auto readPiece = [&](std::string_view piece) {
            const std::size_t untold = piece.rfind(ShellWords::kUntold);
            if (untold == std::string_view::npos) {
                note(found, kindOfPath(piece, folders, true));
                if (read) read->emplace(piece);
            } else if (untold + 1 < piece.size() && piece[untold + 1] == '/') {
                note(found, places_.kindOfEnding(piece.substr(untold + 2)));
            }
        };
        readPiece(text);
        forEachPiece(text, places_.namesWithBreaks(), [&](std::string_view piece) {
            if (piece.size() < text.size()) readPiece(piece);
        });
        return found;
    }

    // The files the request's paths are read in.
    const FileInterface& files() const { return places_.files(); }
    // The places the request is judged by.
    const Places& places() const { return places_; }

private:
    const Places& places_;
    const PolicyRule::PathContext& context_;
};

// --- The command's folders

// Where "cd" with this operand leads from each folder, as the shell climbs (logically) and as
// the kernel does (the real folder's parent). Past Folders::kMost folders, the rest is untold.
void change(Folders& folders, const std::string& operand, const PolicyRule::PathContext& context,
            const FileInterface& files) {
    const Folders::List& from = *folders.known;
    if (folders.untold && from.size() >= Folders::kMost) return;  // nothing more can be told
    const bool fromAnywhere = operand == "~" || operand.starts_with("~/") || Path::isAbsolute(operand);
    auto known = std::make_shared<Folders::List>(from);
    const auto add = [&](std::string reading) {
        if (std::find(known->begin(), known->end(), reading) != known->end()) return;
        if (known->size() >= Folders::kMost) {
            folders.untold = true;
        } else {
            known->push_back(std::move(reading));
        }
    };
    for (std::size_t i = 0; i < (fromAnywhere ? 1 : from.size()); ++i) {
        const std::optional<std::string> target =
            fromAnywhere ? context.absolute(operand) : std::optional(Path::join(from[i], operand));
        if (!target) continue;
        add(Path::standardized(*target));
        if (const std::optional<std::string> real = TargetResolution::locate(*target, files).path) {
            add(Path::standardized(*real));
        }
    }
    if (known->size() != from.size()) folders.known = std::move(known);
}

// Follows a "cd", "pushd" or "popd" (or what may be one): the folders its shell may be in after.
void follow(const ShellWords::Command& command, Folders& folders, const PolicyRule::PathContext& context,
            const FileInterface& files) {
    if (command.words.empty()) return;
    const Word& program = command.words.front();
    if (!program.known) {
        folders.untold = true;  // a program named by a variable may be "cd"
        return;
    }
    if (program.text == "popd") folders.untold = true;
    if (program.text != "cd" && program.text != "pushd") return;
    std::size_t i = 1;
    while (i < command.words.size() && command.words[i].text.starts_with('-') && command.words[i].text != "-") {
        if (command.words[i++].text == "--") break;
    }
    if (i >= command.words.size()) {
        if (program.text == "cd") {
            change(folders, "~", context, files);
        } else {
            folders.untold = true;  // "pushd" alone swaps the top two folders
        }
        return;
    }
    const Word& operand = command.words[i];
    const bool stackEntry = operand.text.size() > 1 && (operand.text[0] == '+' || operand.text[0] == '-');
    if (!operand.known || operand.pattern || operand.text == "-" || (program.text == "pushd" && stackEntry)) {
        folders.untold = true;
        return;
    }
    change(folders, operand.text, context, files);
}

// The folders at each command, in order.
std::vector<Folders> foldersOf(const ShellWords::Reading& reading, const PolicyRule::PathContext& context,
                               const FileInterface& files) {
    Folders folders;
    if (context.workingFolder && Path::isAbsolute(*context.workingFolder)) {
        folders.known =
            std::make_shared<const Folders::List>(Folders::List{Path::standardized(*context.workingFolder)});
    }
    std::vector<Folders> at;
    at.reserve(reading.commands.size() + 1);
    for (const ShellWords::Command& command : reading.commands) {
        at.push_back(folders);
        follow(command, folders, context, files);
    }
    at.push_back(folders);  // after the last: every folder the line may reach
    return at;
}

// --- Programs that only read

// A write the command makes: a file, or a copy's destination, into which it lands under the
// source's name when that is a folder.
struct Write {
    enum class Into { itself, folder, whicheverIsThere };
    Word path;
    std::optional<Word> source;
    Into into = Into::itself;
};

using Arguments = std::span<const Word>;

// Whether the option word names the long option or an abbreviation of it ("--out" for
// "--output"), as getopt_long and git's option parser accept.
bool abbreviates(std::string_view word, std::string_view option) {
    const std::string_view name = word.substr(0, word.find('='));
    return name.size() >= 3 && name.starts_with("--") && option.starts_with(name);
}

// Whether a word of single-letter options ("-la") holds one of the letters.
bool clusterHolds(std::string_view word, std::string_view letters) {
    return word.size() > 1 && word[0] == '-' && word[1] != '-' &&
           word.substr(1).find_first_of(letters) != std::string_view::npos;
}

bool anyArgument(Arguments arguments, auto&& test) { return std::any_of(arguments.begin(), arguments.end(), test); }

// git: only the global options that change no setting, and one subcommand that reads, or adds
// to the index and commits.
std::optional<std::vector<Write>> gitWrites(Arguments arguments) {
    static constexpr std::array<std::string_view, 11> kPlainOptions{"--no-pager",
                                                                    "-P",
                                                                    "--bare",
                                                                    "--no-optional-locks",
                                                                    "--literal-pathspecs",
                                                                    "--glob-pathspecs",
                                                                    "--noglob-pathspecs",
                                                                    "--icase-pathspecs",
                                                                    "--no-replace-objects",
                                                                    "--no-lazy-fetch",
                                                                    "--no-advice"};
    static constexpr std::array<std::string_view, 3> kFolderOptions{"--git-dir", "--work-tree", "--namespace"};
    std::size_t i = 0;
    while (i < arguments.size() && arguments[i].text.starts_with('-')) {
        const std::string_view option = arguments[i].text;
        const bool withValue =
            option == "-C" || std::find(kFolderOptions.begin(), kFolderOptions.end(), option) != kFolderOptions.end();
        const bool joinedValue = std::any_of(kFolderOptions.begin(), kFolderOptions.end(), [&](std::string_view o) {
            return option.starts_with(o) && option.size() > o.size() && option[o.size()] == '=';
        });
        if (withValue) {
            i += 2;
        } else if (joinedValue ||
                   std::find(kPlainOptions.begin(), kPlainOptions.end(), option) != kPlainOptions.end()) {
            ++i;
        } else {
            return std::nullopt;  // "-c" and the rest may change what git runs
        }
    }
    if (i >= arguments.size() || !arguments[i].known) return std::nullopt;
    const std::string_view command = arguments[i].text;
    const Arguments rest = arguments.subspan(i + 1);
    const auto refuses = [&](std::string_view letters, std::initializer_list<std::string_view> options) {
        return anyArgument(rest, [&](const Word& word) {
            return clusterHolds(word.text, letters) ||
                   std::any_of(options.begin(), options.end(),
                               [&](std::string_view o) { return abbreviates(word.text, o); });
        });
    };
    if (refuses("", {"--output"})) return std::nullopt;
    static constexpr std::array<std::string_view, 8> kReading{"status", "diff",     "show",      "log",
                                                              "blame",  "ls-files", "rev-parse", "grep"};
    if (std::find(kReading.begin(), kReading.end(), command) != kReading.end()) {
        if (command == "grep" && refuses("O", {"--open-files-in-pager"})) return std::nullopt;
        return std::vector<Write>{};
    }
    if (command == "add") {
        if (refuses("eip", {"--edit", "--interactive", "--patch"})) return std::nullopt;
        return std::vector<Write>{};
    }
    if (command == "commit") {
        // Without its message, or asked to edit it, commit runs an editor.
        if (refuses("ecp", {"--edit", "--patch", "--interactive", "--reedit-message"})) return std::nullopt;
        const bool messageGiven = anyArgument(rest, [](const Word& word) {
            return clusterHolds(word.text, "mFC") || abbreviates(word.text, "--message") ||
                   abbreviates(word.text, "--file") || abbreviates(word.text, "--reuse-message") ||
                   word.text == "--no-edit";
        });
        if (!messageGiven) return std::nullopt;
        return std::vector<Write>{};
    }
    return std::nullopt;
}

// cp: it writes only its destination. Options as GNU cp reads them (anywhere before "--",
// long ones abbreviated); copying folders, making links (or copying a link as a link) and
// backups refused.
std::optional<std::vector<Write>> copyWrites(Arguments arguments) {
    enum class Value { none, required, optional };
    enum class Effect { plain, targetFolder, noTargetFolder, preserve, refused };
    struct Option {
        std::string_view name;
        Value value;
        Effect effect;
    };
    static constexpr std::array<Option, 30> kLongOptions{{
        {"archive", Value::none, Effect::refused},
        {"attributes-only", Value::none, Effect::plain},
        {"backup", Value::optional, Effect::refused},
        {"context", Value::optional, Effect::plain},
        {"copy-contents", Value::none, Effect::plain},
        {"debug", Value::none, Effect::plain},
        {"dereference", Value::none, Effect::plain},
        {"force", Value::none, Effect::plain},
        {"help", Value::none, Effect::plain},
        {"interactive", Value::none, Effect::plain},
        {"keep-directory-symlink", Value::none, Effect::plain},
        {"link", Value::none, Effect::refused},
        {"no-clobber", Value::none, Effect::plain},
        {"no-dereference", Value::none, Effect::refused},
        {"no-preserve", Value::required, Effect::plain},
        {"no-target-directory", Value::none, Effect::noTargetFolder},
        {"one-file-system", Value::none, Effect::plain},
        {"parents", Value::none, Effect::refused},
        {"preserve", Value::optional, Effect::preserve},
        {"recursive", Value::none, Effect::refused},
        {"reflink", Value::optional, Effect::plain},
        {"remove-destination", Value::none, Effect::plain},
        {"sparse", Value::required, Effect::plain},
        {"strip-trailing-slashes", Value::none, Effect::plain},
        {"suffix", Value::required, Effect::refused},
        {"symbolic-link", Value::none, Effect::refused},
        {"target-directory", Value::required, Effect::targetFolder},
        {"update", Value::optional, Effect::plain},
        {"verbose", Value::none, Effect::plain},
        {"version", Value::none, Effect::plain},
    }};
    constexpr std::string_view kPlainLetters = "fHiLnpuvxZ";

    std::vector<Word> operands;
    std::optional<Word> targetFolder;
    bool noTargetFolder = false;
    bool optionsEnded = false;
    const auto valueWord = [](const Word& word, std::size_t from) {
        Word value = word;
        value.text = word.text.substr(from);
        value.pattern = hasGlob(value.text);
        return value;
    };
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const Word& word = arguments[i];
        const std::string_view text = word.text;
        if (!text.empty() && text.front() == ShellWords::kUntold) return std::nullopt;  // may be an option
        if (optionsEnded || text == "-" || !text.starts_with('-')) {
            operands.push_back(word);
        } else if (text == "--") {
            optionsEnded = true;
        } else if (text.starts_with("--")) {
            const std::size_t equals = text.find('=');
            const std::string_view name = text.substr(2, equals == std::string_view::npos ? equals : equals - 2);
            const Option* matched = nullptr;
            int candidates = 0;
            for (const Option& option : kLongOptions) {
                if (option.name == name) {
                    matched = &option;
                    candidates = 1;
                    break;
                }
                if (option.name.starts_with(name)) {
                    matched = &option;
                    ++candidates;
                }
            }
            if (candidates != 1 || matched->effect == Effect::refused) return std::nullopt;
            if (matched->value == Value::none && equals != std::string_view::npos) return std::nullopt;
            std::optional<Word> value;
            if (equals != std::string_view::npos) {
                value = valueWord(word, equals + 1);
            } else if (matched->value == Value::required) {
                if (++i >= arguments.size()) return std::nullopt;
                value = arguments[i];
            }
            if (matched->effect == Effect::targetFolder) targetFolder = value;
            // Links kept as links ("--preserve=links", "all") are made, not copied through.
            if (matched->effect == Effect::preserve && value &&
                (value->text.find("links") != std::string::npos || value->text.find("all") != std::string::npos)) {
                return std::nullopt;
            }
            if (matched->effect == Effect::noTargetFolder) noTargetFolder = true;
        } else {
            for (std::size_t k = 1; k < text.size(); ++k) {
                const char letter = text[k];
                if (letter == 'T') {
                    noTargetFolder = true;
                } else if (letter == 't') {
                    if (k + 1 < text.size()) {
                        targetFolder = valueWord(word, k + 1);
                    } else if (++i < arguments.size()) {
                        targetFolder = arguments[i];
                    } else {
                        return std::nullopt;
                    }
                    break;
                } else if (kPlainLetters.find(letter) == std::string_view::npos) {
                    return std::nullopt;  // -a, -r, -R, -l, -s, -P, -d, -b, -S, and what cp does not know
                }
            }
        }
    }
    std::vector<Write> writes;
    if (targetFolder) {
        for (const Word& source : operands) writes.push_back(Write{*targetFolder, source, Write::Into::folder});
        return writes;
    }
    if (operands.size() < 2) return writes;  // nothing is copied
    const Word& destination = operands.back();
    const std::size_t sources = operands.size() - 1;
    for (std::size_t s = 0; s < sources; ++s) {
        const Write::Into into = noTargetFolder ? Write::Into::itself
                                 : sources > 1  ? Write::Into::folder
                                                : Write::Into::whicheverIsThere;
        writes.push_back(Write{destination, operands[s], into});
    }
    return writes;
}

// Whether test, "[" or printf may evaluate a word as more than text: "test -v" and "-R" read an
// array subscript, and zsh reads the operands of a number comparison and the arguments of a
// number conversion as arithmetic, whose array subscripts run the substitutions they hold
// ('a[$(…)]', whatever quotes it came in), as may a value that cannot be told. "printf -v"
// assigns a variable, which may be such an element.
bool evaluatesItsWords(std::string_view program, Arguments arguments) {
    const auto mayRun = [](const Word& w) { return !w.known || w.text.find_first_of("$`[") != std::string::npos; };
    if (anyArgument(arguments, [](const Word& w) { return w.text == "-R" || w.text.starts_with("-v"); })) return true;
    if (program != "printf") {
        static constexpr std::array<std::string_view, 6> kNumberComparisons{"-eq", "-ne", "-lt", "-le", "-gt", "-ge"};
        const bool numbers = anyArgument(arguments, [](const Word& w) {
            return std::find(kNumberComparisons.begin(), kNumberComparisons.end(), w.text) != kNumberComparisons.end();
        });
        return numbers && anyArgument(arguments, mayRun);
    }
    std::size_t format = 0;
    if (format < arguments.size() && arguments[format].text == "--") ++format;
    if (format >= arguments.size()) return false;
    if (!arguments[format].known) return true;
    const std::string& text = arguments[format].text;
    bool numbers = false;
    for (std::size_t percent = text.find('%'); percent != std::string::npos; percent = text.find('%', percent + 2)) {
        const std::size_t conversion = text.find_first_not_of("#0- +'.*123456789hlLqjzt", percent + 1);
        if (conversion != std::string::npos &&
            std::string_view("diouxXeEfFgGaAc").find(text[conversion]) != std::string_view::npos) {
            numbers = true;
        }
    }
    return numbers && anyArgument(arguments.subspan(format + 1), mayRun);
}

// The writes of a command whose program only reads, or writes only what it is told to; nothing
// when the program may write anything else (or is not known here).
std::optional<std::vector<Write>> writesOf(const std::vector<Word>& words) {
    static constexpr std::array<std::string_view, 37> kOnlyReading{
        "cat",       "head",  "tail",  "grep",     "egrep",    "fgrep",     "ls",        "stat",
        "wc",        "diff",  "cmp",   "md5sum",   "sha1sum",  "sha224sum", "sha256sum", "sha384sum",
        "sha512sum", "b2sum", "cksum", "realpath", "readlink", "basename",  "dirname",   "du",
        "echo",      "pwd",   "true",  "false",    ":",        "cd",        "pushd",     "popd",
        "tree",      "file",  "cut",   "tr",       "jq"};
    const Word& program = words.front();
    // A pattern may stand for any program; a lone "[" is none.
    const bool pattern = program.pattern && program.text != "[";
    if (!program.known || pattern || program.text.find('/') != std::string::npos) return std::nullopt;
    const std::string_view name = program.text;
    const Arguments arguments = Arguments(words).subspan(1);
    const auto any = [&](auto&& test) { return anyArgument(arguments, [&](const Word& w) { return test(w.text); }); };
    if (name == "tree" && any([](std::string_view t) { return clusterHolds(t, "oR"); })) return std::nullopt;
    if (name == "file" && any([](std::string_view t) { return clusterHolds(t, "C") || abbreviates(t, "--compile"); })) {
        return std::nullopt;
    }
    if (std::find(kOnlyReading.begin(), kOnlyReading.end(), name) != kOnlyReading.end()) return std::vector<Write>{};
    if (name == "test" || name == "[" || name == "printf") {
        if (evaluatesItsWords(name, arguments)) return std::nullopt;
        return std::vector<Write>{};
    }
    if (name == "sort") {
        const bool writes = any([](std::string_view t) {
            return clusterHolds(t, "o") || abbreviates(t, "--output") || abbreviates(t, "--compress-program");
        });
        if (writes) return std::nullopt;
        return std::vector<Write>{};
    }
    if (name == "uniq") {
        // "uniq IN OUT" writes OUT.
        const auto operands = std::count_if(arguments.begin(), arguments.end(),
                                            [](const Word& w) { return !w.text.starts_with('-') || w.text == "-"; });
        if (operands > 1) return std::nullopt;
        return std::vector<Write>{};
    }
    if (name == "rg") {
        if (any([](std::string_view t) { return t.starts_with("--pre") || t.starts_with("--hostname-bin"); })) {
            return std::nullopt;
        }
        return std::vector<Write>{};
    }
    if (name == "find") {
        static constexpr std::array<std::string_view, 9> kActions{"-delete", "-exec",    "-execdir", "-ok", "-okdir",
                                                                  "-fprint", "-fprint0", "-fprintf", "-fls"};
        if (any([](std::string_view t) { return std::find(kActions.begin(), kActions.end(), t) != kActions.end(); })) {
            return std::nullopt;
        }
        return std::vector<Write>{};
    }
    if (name == "git") return gitWrites(arguments);
    if (name == "cp") return copyWrites(arguments);
    return std::nullopt;
}

// Assignments that change only the locale's texts (LC_ALL=C before grep): any other may change
// what a program runs (PATH, LD_PRELOAD, GIT_*).
bool onlyLocale(const std::vector<Word>& assignments) {
    return std::all_of(assignments.begin(), assignments.end(), [](const Word& word) {
        const std::string_view text = word.text;
        const std::string_view name = text.substr(0, text.find('='));
        const bool locale = name == "LANG" || name == "LANGUAGE" || name.starts_with("LC_") || name == "TZ";
        return locale && word.known && text.find('=') != std::string_view::npos;
    });
}

// Whether a write surely reaches no guarded place: its path can be told in every folder the
// shell may be in, and neither it nor where a copy lands there is guarded.
bool surelyUnguarded(const Write& write, const Folders& folders, const Judge& judge) {
    const Word& path = write.path;
    if (!path.known || path.pattern || path.text.empty()) return false;
    std::string name;
    if (write.source && write.into != Write::Into::itself) {
        const Word& source = *write.source;
        name = Path::lastComponent(source.text);
        if (!source.known || source.pattern || name.empty() || name == "." || name == ".." || name == "/") return false;
    }
    const bool relative = !Path::isAbsolute(path.text) && path.text != "~" && !path.text.starts_with("~/");
    if (relative && (folders.untold || folders.known->empty())) return false;
    const std::vector<std::string> absolutes = judge.absolutes(path.text, folders);
    if (absolutes.empty()) return false;
    for (const std::string& absolute : absolutes) {
        const bool intoFolder =
            write.into == Write::Into::folder || (write.into == Write::Into::whicheverIsThere &&
                                                  (path.text.ends_with('/') || judge.files().isDirectory(absolute)));
        const std::string landing = intoFolder ? Path::join(absolute, name) : absolute;
        // "/proc/self/cwd/…" and the like lead where the agent's process is, not this one.
        if (Path::standardized(landing).starts_with("/proc/")) return false;
        if (judge.kindOfPath(landing, Folders{}, false)) return false;
    }
    return true;
}

// Whether the command surely changes no guarded place: read completely, every program only
// reads (or writes only its destination), and nothing it writes is guarded or untold.
bool surelyOnlyReads(const ShellWords::Reading& reading, const std::vector<Folders>& folders, const Judge& judge) {
    if (!reading.complete) return false;
    for (std::size_t i = 0; i < reading.commands.size(); ++i) {
        const ShellWords::Command& command = reading.commands[i];
        if (!onlyLocale(command.assignments)) return false;
        std::vector<Write> writes;
        if (!command.words.empty()) {
            std::optional<std::vector<Write>> programWrites = writesOf(command.words);
            if (!programWrites) return false;
            writes = std::move(*programWrites);
        }
        for (const ShellWords::Redirection& redirection : command.redirections) {
            if (redirection.writes) writes.push_back(Write{redirection.target, std::nullopt, Write::Into::itself});
        }
        for (const Write& write : writes) {
            if (!surelyUnguarded(write, folders[i], judge)) return false;
        }
    }
    return true;
}

// --- Naming a guarded place

// The command with the shell's quoting undone, roughly: line continuations joined, quotes and
// backslashes dropped, so that ".cor""vane", '.corvane' and .cor\vane all read ".corvane".
std::string withoutQuoting(std::string_view command) {
    std::string text;
    text.reserve(command.size());
    for (std::size_t i = 0; i < command.size(); ++i) {
        const char c = command[i];
        const char next = i + 1 < command.size() ? command[i + 1] : '\0';
        if (c == '\\' && next == '\n') {
            ++i;
        } else if (c == '$' && (next == '\'' || next == '"')) {
            continue;
        } else if (c != '\\' && c != '\'' && c != '"') {
            text.push_back(c);
        }
    }
    return text;
}

// A byte that can continue a file name.
bool isNameByte(char c) {
    return !Text::isAscii(c) || Text::isAsciiLetter(c) || Text::isAsciiDigit(c) || c == '.' || c == '_' || c == '-';
}

bool isVariableNameByte(char c) { return Text::isAsciiLetter(c) || Text::isAsciiDigit(c) || c == '_'; }

// Whether ".corvane" stands in the text as a whole name, in any letter case.
bool mentionsPolicyFolderName(std::string_view text) {
    const std::string lowered = Text::lowercasedAscii(text);
    for (std::size_t at = lowered.find(kFolderName); at != std::string::npos; at = lowered.find(kFolderName, at + 1)) {
        const std::size_t end = at + kFolderName.size();
        if ((at == 0 || !isNameByte(lowered[at - 1])) && (end == lowered.size() || !isNameByte(lowered[end]))) {
            return true;
        }
    }
    return false;
}

// The text with "${HOME}" and "$HOME" (not the start of a longer name) written "~", so that a
// word reads its home folder alike however it names it.
std::string withHomeAsTilde(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        bool replaced = false;
        for (const std::string_view home : {"${HOME}", "$HOME"}) {
            const std::size_t end = i + home.size();
            // "$HOME_DIR" is another variable; "$HOME.bak" and "$HOME/x" are this one.
            const bool whole = home.back() == '}' || end >= text.size() || !isVariableNameByte(text[end]);
            if (text.substr(i, home.size()) == home && whole) {
                out.push_back('~');
                i = end;
                replaced = true;
                break;
            }
        }
        if (!replaced) out.push_back(text[i++]);
    }
    return out;
}

std::optional<Kind> namesGuardedPlace(std::string_view command, const ShellWords::Reading& reading,
                                      const std::vector<Folders>& folders, const Judge& judge) {
    std::optional<Kind> found;
    const Folders& everywhere = folders.back();
    // What the reading below need not read again: read here in every folder it reads in.
    std::unordered_set<std::string> readEverywhere;
    // The words read in the folders of the commands before, when this command's are the same:
    // they read the same again (a word's reading depends on its text and the folders alone).
    std::unordered_set<std::string> readHere;
    // Each word as the shell reads it, in the folders its shell may be in by then.
    for (std::size_t i = 0; i < reading.commands.size() && found != Kind::policy; ++i) {
        const ShellWords::Command& command = reading.commands[i];
        if (i > 0 && (folders[i].known != folders[i - 1].known || folders[i].untold != folders[i - 1].untold)) {
            readHere.clear();
        }
        std::unordered_set<std::string>* read = folders[i].known == everywhere.known ? &readEverywhere : nullptr;
        const auto readWord = [&](const Word& word) {
            if (readHere.insert(word.text).second) note(found, judge.kindOfWord(word, folders[i], read));
        };
        for (const std::vector<Word>* words : {&command.assignments, &command.words}) {
            for (const Word& word : *words) readWord(word);
        }
        for (const ShellWords::Redirection& redirection : command.redirections) readWord(redirection.target);
    }
    if (found == Kind::policy) return found;
    // The line read roughly, whatever the reading above could not follow, in every folder the
    // line may reach.
    const std::string unquoted = withoutQuoting(command);
    const std::string text = withHomeAsTilde(unquoted);
    const Folders lexical{everywhere.known, false};
    forEachPiece(text, judge.places().namesWithBreaks(), [&](std::string_view piece) {
        if (found == Kind::policy) return;
        std::string word(piece);
        if (readEverywhere.insert(word).second) note(found, judge.kindOfPath(word, lexical, true, true));
    });
    if (found) return found;
    if (unquoted.find(PolicyStore::policyHomeVariable) != std::string::npos || mentionsPolicyFolderName(unquoted)) {
        return Kind::policy;
    }
    return std::nullopt;
}

std::optional<Kind> runsInGuardedFolder(const Places& places, const PolicyRule::PathContext& context) {
    if (!context.workingFolder || !Path::isAbsolute(*context.workingFolder)) return std::nullopt;
    const std::string folder = Path::standardized(*context.workingFolder);
    std::optional<Kind> found = places.kindOfFolder(folder);
    if (const std::optional<std::string> real = TargetResolution::locate(folder, places.files()).path) {
        note(found, places.kindOfFolder(Path::standardized(*real)));
    }
    return found;
}

std::optional<Kind> judgeShellCommand(std::string_view command, const Places& places,
                                      const PolicyRule::PathContext& context) {
    const Judge judge(places, context);
    const ShellWords::Reading reading = ShellWords::read(command, context.homeFolder);
    const std::vector<Folders> folders = foldersOf(reading, context, places.files());
    if (surelyOnlyReads(reading, folders, judge)) return std::nullopt;
    std::optional<Kind> found = runsInGuardedFolder(places, context);
    if (found != Kind::policy) note(found, namesGuardedPlace(command, reading, folders, judge));
    return found;
}

}  // namespace

const Texts& texts(Kind kind) { return kind == Kind::hookSettings ? kHookSettingsTexts : kPolicyTexts; }

const Texts& textsFor(const std::optional<std::string>& reason) {
    return reason == hookSettingsReason ? kHookSettingsTexts : kPolicyTexts;
}

std::optional<Kind> guards(const PermissionRequest& request, const std::string& globalFilePath,
                           const std::optional<std::string>& projectRoot, const PolicyRule::PathContext& context,
                           const Environment& environment, const FileInterface& files,
                           const Locations::AgentFolderValues& agentFolders) {
    const bool shell = runsShellCommand(request);
    if (!shell && !isFileEditingTool(request.toolName)) return std::nullopt;
    const std::optional<std::string>& subject = shell && request.command ? request.command : request.target;
    if (!subject) return std::nullopt;
    const Places places = Places::of(globalFilePath, projectRoot, context, environment, agentFolders, files);
    if (shell) return judgeShellCommand(*subject, places, context);
    Folders folders;
    if (context.workingFolder && Path::isAbsolute(*context.workingFolder))
        folders.known = std::make_shared<const Folders::List>(Folders::List{*context.workingFolder});
    return Judge(places, context).kindOfPath(*subject, folders, false);
}

}  // namespace corvane::PolicyFileGuard
