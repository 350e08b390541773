#include "Policy/PolicyFileGuard.h"

#include <algorithm>
#include <array>
#include <functional>
#include <initializer_list>
#include <memory>
#include <span>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "Foundation/FileInterface.h"
#include "Foundation/Glob.h"
#include "Foundation/Locations.h"
#include "Foundation/Path.h"
#include "Foundation/SystemError.h"
#include "Foundation/TextUtf8.h"
#include "Model/PermissionRequest.h"
#include "Policy/GitRecords.h"
#include "Policy/PolicyStore.h"
#include "Policy/TargetResolution.h"
#include "Shell/GitCommand.h"
#include "Shell/OptionReader.h"
#include "Shell/PatternExpansion.h"
#include "Shell/ProgramTable.h"
#include "Shell/ShellWords.h"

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

bool hasGlob(std::string_view word) { return Glob::holdsWildcard(word); }

// As the shell expands a pattern, "*" matching no "/" and, unless its options let it
// (`dotNames`), no leading "."; in either letter case, as a file system that ignores case opens it.
bool globMatches(std::string_view pattern, std::string_view name, bool dotNames = false) {
    return Glob::matches(pattern, name, {.pathName = true, .period = !dotNames, .caseFold = true});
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

    // The guarded files below an absolute, tidied folder, whether they are there or not: each
    // place of its own, and what a guarded folder holds (at most kMostEntries of them).
    std::vector<std::string> filesBelow(const std::string& folder) const {
        static constexpr std::size_t kMostEntries = 4096;
        std::vector<std::string> found;
        const auto walk = [&](const auto& self, const std::string& path, bool deep) -> void {
            std::vector<std::string> names;
            try {
                names = files_->listFolder(path);
            } catch (const SystemError&) {
                return;
            }
            for (const std::string& name : names) {
                if (found.size() >= kMostEntries) return;
                const std::string entry = Path::join(path, name);
                found.push_back(entry);
                if (!deep) continue;
                try {
                    const std::optional<FileInterface::Status> status =
                        files_->status(entry, FileInterface::FollowLinks::no);
                    if (status && status->kind == FileInterface::EntryKind::folder) self(self, entry, true);
                } catch (const SystemError&) {
                }
            }
        };
        const std::string prefix = folder == "/" ? folder : folder + "/";
        for (const Place& place : places_) {
            if (!place.path.starts_with(prefix)) continue;
            found.push_back(place.path);
            if (place.reach != Reach::itself) walk(walk, place.path, place.reach == Reach::everything);
        }
        return found;
    }

    // The places' steps that hold a word break (see forEachPiece).
    const std::vector<std::string>& namesWithBreaks() const { return namesWithBreaks_; }

    // The guarded places an absolute, tidied folder holds as its own entries, by their names: a
    // file copied, moved or linked into the folder under such a name lands on one.
    void noteEntriesIn(const std::string& folder, std::vector<std::pair<std::string, Kind>>& entries) const {
        const auto found = entries_.find(folder);
        if (found == entries_.end()) return;
        for (const std::pair<std::string, Kind>& entry : found->second) {
            if (std::find(entries.begin(), entries.end(), entry) == entries.end()) entries.push_back(entry);
        }
    }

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

    // What an absolute, tidied pattern could name; `loosely`, each wildcard may stand for any
    // text, "/" and a leading "." included.
    std::optional<Kind> kindOfPattern(const std::string& pattern, bool loosely = false) const {
        const auto globMatches = [&](std::string_view p, std::string_view name) {
            return loosely ? Glob::matches(p, name, {.caseFold = true}) : PolicyFileGuard::globMatches(p, name);
        };
        std::optional<Kind> found;
        for (const std::string_view step : Path::components(pattern)) {
            if (hasGlob(step) && globMatches(step, kFolderName)) found = Kind::policy;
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
    // the place reaches; a step with a pattern stands for each name it matches.
    std::optional<Kind> kindOfEnding(std::string_view relative, bool dotNames = false) const {
        const std::string tidy = Path::standardized(relative);
        std::vector<std::string_view> steps = Path::components(tidy);
        steps.erase(steps.begin(),
                    std::find_if(steps.begin(), steps.end(), [](std::string_view s) { return s != ".."; }));
        if (steps.empty() || (steps.size() == 1 && steps.front() == ".")) return std::nullopt;
        const auto matching = [&](std::string_view step, std::string_view name) {
            return isPolicyFolderName(name)
                       ? isPolicyFolderName(step) || (hasGlob(step) && globMatches(step, name, dotNames))
                       : step == name || (hasGlob(step) && globMatches(step, name, dotNames));
        };
        std::optional<Kind> found;
        for (const Place& place : places_) {
            const std::vector<std::string_view> placeSteps = Path::components(place.path);
            for (std::size_t k = 1; k <= std::min(steps.size(), placeSteps.size()); ++k) {
                const std::size_t below = steps.size() - k;
                const bool reaches =
                    place.reach == Reach::everything || (place.reach == Reach::entries ? below <= 1 : below == 0);
                if (reaches && std::equal(steps.begin(), steps.begin() + static_cast<std::ptrdiff_t>(k),
                                          placeSteps.end() - static_cast<std::ptrdiff_t>(k), matching)) {
                    note(found, place.kind);
                }
            }
        }
        if (std::any_of(steps.begin(), steps.end(), [&](std::string_view step) { return matching(step, kFolderName); }))
            found = Kind::policy;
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
            if (place.path != "/") {
                std::vector<std::pair<std::string, Kind>>& entries = entries_[Path::parent(place.path)];
                std::pair<std::string, Kind> entry{Path::lastComponent(place.path), kind};
                if (std::find(entries.begin(), entries.end(), entry) == entries.end()) entries.push_back(entry);
            }
            places_.push_back(std::move(place));
        }
    }

    explicit Places(const FileInterface& files) : files_(&files) {}

    const FileInterface* files_;
    std::vector<Place> places_;
    std::vector<std::string> namesWithBreaks_;
    std::unordered_map<std::string, std::vector<std::pair<std::string, Kind>>> entries_;  // by folder
};

// The folders a shell command's relative words are read in at one point of the command.
struct Folders {
    // The most folders followed; past them the shell is somewhere that cannot be told.
    static constexpr std::size_t kMost = 32;
    using List = std::vector<std::string>;
    // Absolute, at most kMost. Shared, unchanged, by the commands between two folder changes.
    std::shared_ptr<const List> known = std::make_shared<const List>();
    bool untold = false;  // a "cd" led where it cannot be told
    // A "cd" was followed: the folder the shell was in before it ("~-", "$OLDPWD") is one of
    // these; before any, it is the agent's own, which cannot be told.
    bool moved = false;
};

// Reads paths for one request.
class Judge {
public:
    Judge(const Places& places, const PolicyRule::PathContext& context) : places_(places), context_(context) {}

    // The shell may expand patterns more widely than by default (see ProgramTable::mayWidenPatterns):
    // a wildcard matches a leading "." and "**" folders at any depth.
    void widenPatterns() const { widened_ = true; }
    bool widened() const { return widened_; }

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
        landing_.names.insert(Path::lastComponent(path));
        for (const std::string& absolute : absolutes(path, folders)) {
            const std::string tidy = Path::standardized(absolute);
            note(found, places_.kindOf(tidy));
            places_.noteEntriesIn(tidy, landing_.entries);
            if (patterns && hasGlob(path)) note(found, places_.kindOfPattern(tidy, widened_));
            if (tidied) continue;
            // As the system opens it and, when a ".." makes a difference, as a tool that tidies
            // paths first would open it.
            std::vector<std::string_view> readings{absolute};
            const std::vector<std::string_view> steps = Path::components(absolute);
            if (std::find(steps.begin(), steps.end(), "..") != steps.end()) readings.push_back(tidy);
            for (const std::string_view reading : readings) {
                if (const std::optional<std::string> real = TargetResolution::locate(reading, files()).path) {
                    const std::string realTidy = Path::standardized(*real);
                    note(found, places_.kindOf(realTidy));
                    places_.noteEntriesIn(realTidy, landing_.entries);
                }
            }
        }
        if (patterns && hasGlob(path)) note(found, kindOfMatches(path, folders));
        const bool relative = !Path::isAbsolute(path) && path != "~" && !path.starts_with("~/");
        if (relative && folders.untold && !tidied) note(found, places_.kindOfEnding(path, widened_));
        if (!found && hasPolicyFolderStep(path)) found = Kind::policy;
        return found;
    }

    // What the paths a pattern matches on the file system would change, in every folder the
    // shell may be in, each read as the system opens it and, as the word the shell hands on,
    // for the values it may hold joined to an option's letter ("-t.claude"). Past the bound on
    // the files looked at, what the pattern matches cannot be told: it is guarded.
    std::optional<Kind> kindOfMatches(std::string_view path, const Folders& folders) const {
        std::optional<Kind> found;
        // zsh reads "**" at any depth whatever its options.
        const PatternExpansion::Options options{.dotNames = widened_, .anyDepth = true};
        const auto read = [&](std::string_view pattern, std::string_view folder) {
            for (const PatternExpansion::Match& match :
                 PatternExpansion::expand(pattern, folder, files(), options, budget_)) {
                note(found, kindOfPath(match.path, Folders{}, false));
                landing_.names.insert(Path::lastComponent(match.word));
                for (const OptionReader::JoinedValue& value : OptionReader::joinedValues(match.word)) {
                    note(found, kindOfPath(value.text, folders, false));
                }
            }
        };
        if (path == "~" || path.starts_with("~/") || Path::isAbsolute(path)) {
            if (const std::optional<std::string> absolute = context_.absolute(path)) read(*absolute, "/");
        } else {
            for (const std::string& folder : *folders.known) read(path, folder);
        }
        if (budget_.exceeded) note(found, Kind::policy);
        return found;
    }

    // Whether a write reaches a guarded place that a folder the request names holds, under the
    // name of something the request names: "cp claude.json ~/dotfiles", "mv x/settings.json
    // .claude/", "ln -s ../other/config.toml ~/.codex", whatever the program.
    std::optional<Kind> kindOfLandings() const {
        std::optional<Kind> found;
        for (const auto& entry : landing_.entries) {
            const std::string& name = entry.first;
            const bool named = landing_.names.contains(name) ||
                               std::any_of(landing_.names.begin(), landing_.names.end(), [&](const std::string& n) {
                                   return hasGlob(n) && globMatches(n, name, widened_);
                               });
            if (named) note(found, entry.second);
        }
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
                // A path through what a process has open ("/proc/self/cwd/…", "/dev/fd/3/…")
                // leads where the agent's shell has it open: what follows may be any ending.
                const std::string tidy = Path::standardized(piece);
                if (Path::isAbsolute(tidy) && TargetResolution::namesAProcesssOwn(tidy)) {
                    const std::vector<std::string_view> steps = Path::components(tidy);
                    for (std::size_t k = 1; k < steps.size(); ++k) {
                        std::string ending;
                        for (std::size_t j = k; j < steps.size(); ++j) ending.append(steps[j]).append("/");
                        ending.pop_back();
                        note(found, places_.kindOfEnding(ending, widened_));
                    }
                }
            } else if (untold + 1 < piece.size() && piece[untold + 1] == '/') {
                note(found, places_.kindOfEnding(piece.substr(untold + 2), widened_));
            } else if (untold + 1 < piece.size()) {
                // The part that cannot be told ends a name and may hold any folders before it,
                // and a "." first ("${X}ane/policy.yaml", "$(printf .clau)de/settings.json").
                std::string ending = "*";
                ending += piece.substr(untold + 1);
                note(found, places_.kindOfEnding(ending, true));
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
    // What the paths read so far name: the guarded entries of the folders among them, and the
    // last names of them all (see kindOfLandings).
    struct Landing {
        std::vector<std::pair<std::string, Kind>> entries;
        std::unordered_set<std::string> names;
    };

    const Places& places_;
    const PolicyRule::PathContext& context_;
    mutable bool widened_ = false;
    mutable PatternExpansion::Budget budget_;
    mutable Landing landing_;
};

// --- The command's folders

// The most texts one word that marks the shell's folders or home folder is read as; past them,
// the rest is one that cannot be told.
constexpr std::size_t kMostTexts = 256;

// The texts a word's text may stand for: for ShellWords::kWorkingFolder each folder the shell may
// be in, for kPreviousFolder the same after a "cd" (before one, the agent's own), for kHomeFolder
// each value the line may have given HOME (`homes`; where it gave none, `homeFolder`), whose
// own marks are read in turn; kUntold for what cannot be told.
std::vector<std::string> textsOf(std::string_view text, const Folders& folders, const ShellWords::Homes& homes,
                                 const std::optional<std::string>& homeFolder) {
    std::vector<std::string> texts{std::string(text)};
    constexpr std::string_view kMarks("\x01\x02\x03", 3);
    if (text.find_first_of(kMarks) == std::string_view::npos) return texts;
    const auto substitute = [&](char mark, const ShellWords::Homes& values) {
        std::vector<std::string> made;
        for (const std::string& each : texts) {
            if (each.find(mark) == std::string::npos) {
                made.push_back(each);
                continue;
            }
            for (std::size_t v = 0; v < values.size(); ++v) {
                // Past the most, one that cannot be told stands for the rest.
                const bool last = made.size() + 1 >= kMostTexts && v + 1 < values.size();
                const std::optional<std::string>& value = last ? std::nullopt : values[v];
                std::string out;
                for (const char c : each) {
                    if (c != mark) {
                        out.push_back(c);
                    } else if (value) {
                        out += *value;
                    } else {
                        out.push_back(ShellWords::kUntold);
                    }
                }
                made.push_back(std::move(out));
                if (last) break;
            }
        }
        texts = std::move(made);
    };
    substitute(ShellWords::kHomeFolder, homes.empty() ? ShellWords::Homes{homeFolder} : homes);
    ShellWords::Homes here(folders.known->begin(), folders.known->end());
    if (folders.untold || here.empty()) here.emplace_back();
    substitute(ShellWords::kWorkingFolder, here);
    substitute(ShellWords::kPreviousFolder, folders.moved ? here : ShellWords::Homes{std::nullopt});
    return texts;
}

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
// A "cd" to each text: where it cannot be told, anywhere.
void changeToEach(Folders& folders, const std::vector<std::string>& texts, const PolicyRule::PathContext& context,
                  const FileInterface& files) {
    for (const std::string& text : texts) {
        if (text.find(ShellWords::kUntold) != std::string::npos) {
            folders.untold = true;
        } else {
            change(folders, text, context, files);
        }
    }
}

// A pattern leads the shell where it matches a folder, read in each folder it may be in.
void addMatches(const std::string& pattern, const Folders& folders, const FileInterface& files, bool widened,
                std::vector<std::string>& targets, bool& untold) {
    PatternExpansion::Budget budget;
    const PatternExpansion::Options options{.dotNames = widened, .anyDepth = true};
    const bool anywhere = Path::isAbsolute(pattern);
    for (std::size_t k = 0; k < (anywhere ? 1 : folders.known->size()); ++k) {
        for (PatternExpansion::Match& match :
             PatternExpansion::expand(pattern, anywhere ? "/" : (*folders.known)[k], files, options, budget)) {
            targets.push_back(std::move(match.path));
        }
    }
    if (budget.exceeded || (!anywhere && folders.untold)) untold = true;
}

// Whether the line may give the shell a search path for "cd" (bash's CDPATH, zsh's cdpath), so
// that "cd name" may lead into a folder below any other.
bool maySetCdPath(const ShellWords::Reading& reading) {
    const auto names = [](std::string_view text) {
        return text.find("CDPATH") != std::string_view::npos || text.find("cdpath") != std::string_view::npos;
    };
    if (std::any_of(reading.parameters.begin(), reading.parameters.end(), names)) return true;
    return std::any_of(reading.commands.begin(), reading.commands.end(), [&](const ShellWords::Command& command) {
        for (const std::vector<Word>* words : {&command.assignments, &command.words}) {
            if (std::any_of(words->begin(), words->end(), [&](const Word& word) { return names(word.text); }))
                return true;
        }
        return false;
    });
}

void follow(const ShellWords::Command& command, Folders& folders, const PolicyRule::PathContext& context,
            const FileInterface& files, bool widened, bool cdPath) {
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
    // Read before the folder changes: "~-" is the folder before this "cd".
    const Folders before = folders;
    folders.moved = true;
    if (i >= command.words.size()) {
        if (program.text == "cd") {
            // HOME, as the line may have changed it ("HOME=x cd" too).
            const std::string home(1, ShellWords::kHomeFolder);
            changeToEach(folders, textsOf(home, before, command.homes, context.homeFolder), context, files);
        } else {
            folders.untold = true;  // "pushd" alone swaps the top two folders
        }
        return;
    }
    const Word& operand = command.words[i];
    // A name not begun by "/", "." or ".." is looked for in the search path first.
    if (cdPath && !Path::isAbsolute(operand.text) && !operand.text.starts_with('.') && !operand.text.starts_with('~') &&
        operand.text != "-") {
        folders.untold = true;
    }
    if (operand.text == "-") {
        // The folder before, which is among those followed once a "cd" was.
        if (!before.moved) folders.untold = true;
        return;
    }
    const bool stackEntry = operand.text.size() > 1 && (operand.text[0] == '+' || operand.text[0] == '-');
    const bool marked = operand.text.find_first_of(std::string_view("\x01\x02\x03", 3)) != std::string::npos;
    if ((!operand.known && !marked && operand.braceWords.empty()) || operand.manyBraceWords ||
        (program.text == "pushd" && stackEntry)) {
        folders.untold = true;
        return;
    }
    // zsh's extended patterns, and what else cannot be told ("=name"), lead anywhere; where
    // bash reads a brace in it, also where bash leads.
    if (operand.zshPattern || (operand.pattern && !hasGlob(operand.text))) {
        folders.untold = true;
        if (operand.braceWords.empty()) return;
    }
    // Each word a brace makes, each value the folders and the home folder it marks may have, and
    // each folder a pattern matches (or, matching none, the pattern as written).
    const std::vector<std::string> spelled =
        operand.braceWords.empty() ? std::vector<std::string>{operand.text} : operand.braceWords;
    std::vector<std::string> targets;
    bool untold = false;
    for (const std::string& each : spelled) {
        for (std::string& text : textsOf(each, before, command.homes, context.homeFolder)) {
            if (hasGlob(text) && text.find(ShellWords::kUntold) == std::string::npos) {
                addMatches(text, before, files, widened, targets, untold);
            }
            targets.push_back(std::move(text));
        }
    }
    if (untold) folders.untold = true;
    changeToEach(folders, targets, context, files);
}

// The folders at each command, in order.
std::vector<Folders> foldersOf(const ShellWords::Reading& reading, const PolicyRule::PathContext& context,
                               const FileInterface& files) {
    const bool widened = ProgramTable::mayWidenPatterns(reading);
    const bool cdPath = maySetCdPath(reading);
    Folders folders;
    if (context.workingFolder && Path::isAbsolute(*context.workingFolder)) {
        folders.known =
            std::make_shared<const Folders::List>(Folders::List{Path::standardized(*context.workingFolder)});
    }
    std::vector<Folders> at;
    at.reserve(reading.commands.size() + 1);
    for (const ShellWords::Command& command : reading.commands) {
        at.push_back(folders);
        follow(command, folders, context, files, widened, cdPath);
    }
    at.push_back(folders);  // after the last: every folder the line may reach
    return at;
}

// --- Proving that a command only reads

using ProgramTable::Write;

// What a write reaches: surely no guarded place, a guarded place, or what cannot be told.
struct Reach {
    bool told = true;
    std::optional<Kind> kind;
};

// Where a write lands in every folder the shell may be in, read as the system opens it (links
// followed; a path through a descriptor of the agent's shell cannot be told).
Reach reachOf(const Write& write, const Folders& folders, const Judge& judge) {
    // A "*", "?" or "[" even quoted: some programs read their paths as patterns themselves.
    const Word& path = write.path;
    if (!path.known || path.fields || path.pattern || path.zshPattern || path.text.empty()) {
        return Reach{false, std::nullopt};
    }
    std::string name;
    if (write.source && write.into != Write::Into::itself) {
        const Word& source = *write.source;
        name = Path::lastComponent(source.text);
        if (!source.known || source.fields || source.pattern || source.zshPattern || name.empty() || name == "." ||
            name == ".." || name == "/") {
            return Reach{false, std::nullopt};
        }
    }
    const bool relative = !Path::isAbsolute(path.text) && path.text != "~" && !path.text.starts_with("~/");
    if (relative && (folders.untold || folders.known->empty())) return Reach{false, std::nullopt};
    const std::vector<std::string> absolutes = judge.absolutes(path.text, folders);
    if (absolutes.empty()) return Reach{false, std::nullopt};
    Reach reach;
    for (const std::string& absolute : absolutes) {
        const bool intoFolder =
            write.into == Write::Into::folder || (write.into == Write::Into::whicheverIsThere &&
                                                  (path.text.ends_with('/') || judge.files().isDirectory(absolute)));
        const std::string landing = intoFolder ? Path::join(absolute, name) : absolute;
        note(reach.kind, judge.kindOfPath(landing, Folders{}, false));
        // "/dev/stdin", "/proc/self/cwd/…" and the like lead where the agent's shell has them
        // lead, not where this process does.
        const std::string tidy = Path::standardized(landing);
        if (TargetResolution::namesAProcesssOwn(tidy)) reach.told = false;
        for (const std::string& reading : {landing, tidy}) {
            if (!TargetResolution::locate(reading, judge.files()).path) reach.told = false;
        }
    }
    return reach;
}

// What the proof that a command only reads found: proven, or not and why.
struct Proof {
    bool proven = false;
    std::optional<Kind> writes;  // a write it makes reaches a guarded place
};

// Whether the command surely changes no guarded place: read completely, every word's final
// form known, every program on the table, every assignment the locale's, and nothing it writes
// guarded or untold.
Proof prove(const ShellWords::Reading& reading, const std::vector<Folders>& folders, const Judge& judge) {
    Proof proof;
    bool told = reading.complete;
    for (std::size_t i = 0; i < reading.commands.size(); ++i) {
        const ShellWords::Command& command = reading.commands[i];
        if (!ProgramTable::onlyLocale(command.assignments)) told = false;
        std::vector<Write> writes;
        if (const std::optional<std::vector<Write>> programWrites = ProgramTable::writesOf(command.words)) {
            writes = *programWrites;
        } else {
            told = false;
        }
        for (const ShellWords::Redirection& redirection : command.redirections) {
            // What a reading redirection opens, or a here-string feeds, is only read.
            if (!redirection.writes) continue;
            if (redirection.target.fields || !redirection.target.known || redirection.zshOnly) told = false;
            writes.push_back(Write{redirection.target, std::nullopt});
        }
        for (const Write& write : writes) {
            const Reach reach = reachOf(write, folders[i], judge);
            if (!reach.told) told = false;
            note(proof.writes, reach.kind);
        }
    }
    proof.proven = told && !proof.writes;
    return proof;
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

// Whether a word may be the set-up tool, which installs and removes the hooks and writes the
// starter policy: named so (by any path, or zsh's "=name") and, as the program, by a pattern
// that matches it or by what cannot be told.
bool maySetUp(const Word& word, bool program) {
    std::string_view text = word.text;
    if (text.starts_with('=')) text.remove_prefix(1);
    const std::string name = Path::lastComponent(text);
    if (name == Locations::kSetupToolName) return true;
    if (!program) return false;
    if (!word.known && name.find(ShellWords::kUntold) != std::string::npos) return true;
    return hasGlob(name) && Glob::matches(name, Locations::kSetupToolName);
}

// What the set-up tool changes when its arguments are these: install and uninstall the hook's
// settings, init-policy the policy, an argument that cannot be told either; status and help
// nothing.
std::optional<Kind> setUpChanges(std::span<const std::string_view> arguments, bool allKnown) {
    std::optional<Kind> found;
    for (const std::string_view argument : arguments) {
        if (argument == "install" || argument == "uninstall") note(found, Kind::hookSettings);
        if (argument == "init-policy") note(found, Kind::policy);
    }
    if (!allKnown) note(found, Kind::policy);
    return found;
}

// What a command's words would change by running the set-up tool. Named after the program, the
// tool is run with words the command's own do not show (xargs adds them, find puts names in
// place of "{}", xargs -I replaces any word), unless the program is known to run nothing.
std::optional<Kind> setUpChangesBy(const ShellWords::Command& command) {
    for (std::size_t i = 0; i < command.words.size(); ++i) {
        if (!maySetUp(command.words[i], i == 0)) continue;
        std::vector<std::string_view> arguments;
        bool allKnown = i == 0 || ProgramTable::writesOf(command.words).has_value();
        for (std::size_t k = i + 1; k < command.words.size(); ++k) {
            arguments.push_back(command.words[k].text);
            allKnown = allKnown && command.words[k].known && !command.words[k].fields;
        }
        return setUpChanges(arguments, allKnown);
    }
    return std::nullopt;
}

// What a command surely leaves of git's records as they are: all of them, where the table proves
// its program to write nothing but told paths outside any ".git" folder, with no assignment but
// the locale's, and it is no git command that changes its records (commit, …); all but the index
// (git add); or none.
enum class GitRecordsLeft { all, allButIndex, none };

GitRecordsLeft gitRecordsLeftBy(const ShellWords::Command& command) {
    using enum GitRecordsLeft;
    if (!ProgramTable::onlyLocale(command.assignments)) return none;
    const std::optional<std::vector<Write>> writes = ProgramTable::writesOf(command.words);
    if (!writes) return none;
    std::vector<const Word*> paths;
    for (const Write& write : *writes) paths.push_back(&write.path);
    for (const ShellWords::Redirection& redirection : command.redirections) {
        if (redirection.writes) paths.push_back(&redirection.target);
    }
    for (const Word* path : paths) {
        if (!path->known || path->fields || path->pattern || path->zshPattern || !path->braceWords.empty()) {
            return none;
        }
        for (const std::string_view step : Path::components(path->text)) {
            constexpr std::string_view kRecords = ".git";
            if (std::equal(step.begin(), step.end(), kRecords.begin(), kRecords.end(),
                           [](char a, char b) { return Text::lowercasedAscii(a) == b; }))
                return none;
        }
    }
    const std::optional<GitCommand::Change> git = GitCommand::changeOf(command.words);
    if (!git || git->leavesRecords) return all;
    return git->changesOnlyIndex ? allButIndex : none;
}

// Whether a program's word may be git: named so, or by a pattern that matches it or a name that
// cannot be told.
bool mayBeGit(const Word& word) {
    if (GitCommand::isGit(word)) return true;
    const std::string name = Path::lastComponent(word.text);
    if (!word.known && name.find(ShellWords::kUntold) != std::string::npos) return true;
    return hasGlob(name) && Glob::matches(name, "git");
}

// Whether git's records, and of them its references (all but the index), are still as the line
// found them, command by command: only so do they tell what a git command does.
struct GitRecordsTold {
    bool all;
    bool references;

    GitRecordsTold(const ShellWords::Reading& reading, int depth)
        : all(reading.complete && depth == 0), references(all) {}

    void after(const ShellWords::Command& command) {
        const GitRecordsLeft left = gitRecordsLeftBy(command);
        all = all && left == GitRecordsLeft::all;
        references = references && left != GitRecordsLeft::none;
    }
};

// What a git command may change of the guarded files: those git's records say it would change,
// in each folder the shell may be in; where the records cannot tell (they may have changed
// earlier in the line, see GitRecordsTold; the folder or the repository cannot be told; git is
// run by another program with words it may add), any.
std::optional<Kind> gitChanges(const ShellWords::Command& command, const Folders& folders,
                               const GitRecordsTold& recordsTold, const Places& places,
                               const Environment& environment) {
    const std::vector<Word>& words = command.words;
    if (words.empty()) return std::nullopt;
    std::optional<GitCommand::Change> change;
    if (GitCommand::isGit(words.front())) {
        change = GitCommand::changeOf(words);
    } else if (mayBeGit(words.front())) {
        // Read as git where its first word is one of git's commands.
        if (words.size() < 2 || !words[1].known || !GitCommand::isCommandName(words[1].text)) return std::nullopt;
        std::vector<Word> asGit = words;
        asGit.front() = Word{};
        asGit.front().text = "git";
        change = GitCommand::changeOf(asGit);
    } else {
        const bool runsGit = std::any_of(words.begin() + 1, words.end(), GitCommand::isGit);
        if (runsGit && !ProgramTable::writesOf(words)) return Kind::policy;
        return std::nullopt;
    }
    if (!change) return std::nullopt;
    const bool filesChanged = change->untold || !change->checks.empty() || change->revisionOrPath;
    if (!filesChanged && !change->appliesAutostash) return std::nullopt;
    // GIT_DIR, GIT_WORK_TREE and the like set for the command name another repository; a
    // commit's author and committer do not.
    const bool elsewhere =
        change->elsewhere ||
        std::any_of(command.assignments.begin(), command.assignments.end(), [&](const Word& assignment) {
            const bool identity = !filesChanged && (assignment.text.starts_with("GIT_AUTHOR_") ||
                                                    assignment.text.starts_with("GIT_COMMITTER_"));
            return !identity && !ProgramTable::onlyLocale(std::span(&assignment, 1));
        });
    // Whether a stash is left to apply is in git's references, which git add leaves alone.
    const bool told = filesChanged ? recordsTold.all : recordsTold.references;
    if (elsewhere || !told || folders.untold || folders.known->empty()) return Kind::policy;
    const GitRecords::Watched watched{
        [&](const std::string& file) { return places.kindOf(Path::standardized(file)).has_value(); },
        [&](const std::string& folder) { return places.filesBelow(folder); }};
    std::optional<Kind> found;
    for (const std::string& start : *folders.known) {
        std::string folder = start;
        for (const Word& step : change->folders) {
            if (!step.known || step.fields || step.pattern || !step.braceWords.empty()) return Kind::policy;
            folder = Path::standardized(Path::isAbsolute(step.text) ? step.text : Path::join(folder, step.text));
        }
        const GitRecords::Changes changes =
            GitRecords::changedBy(*change, folder, watched, environment, places.files());
        if (!changes.told) return Kind::policy;
        for (const std::string& file : changes.files) note(found, places.kindOf(Path::standardized(file)));
    }
    return found;
}

// Reads a command line's words for the guarded places they name, and the text a program may
// run as code roughly.
class Naming {
public:
    // `everywhere`: the folders the line may reach.
    Naming(const Places& places, const Judge& judge, const std::optional<std::string>& homeFolder,
           const Folders& everywhere, std::optional<Kind> found, const Environment& environment)
        : places_(places),
          judge_(judge),
          homeFolder_(homeFolder),
          everywhere_(everywhere),
          found_(found),
          environment_(environment) {}

    // What the words name; else, when the text names the policy's folder or variable as a
    // whole name, the policy.
    std::optional<Kind> found() const { return found_ || !mentionsPolicy_ ? found_ : std::optional(Kind::policy); }

    // Each word of the reading as the shell reads it, in the folders its shell may be in by
    // then (`folderAt` the command's index), and its here-documents' bodies in `after`.
    void readWords(const ShellWords::Reading& reading, const std::function<const Folders&(std::size_t)>& folderAt,
                   const Folders& after, int depth) {
        if (ProgramTable::mayWidenPatterns(reading)) judge_.widenPatterns();
        // The words read in the folders of the commands before, while this command's are the same:
        // they read the same again (a word's reading depends on its text and the folders alone).
        std::unordered_set<std::string> readHere;
        const Folders* previous = nullptr;
        const ShellWords::Homes* previousHomes = nullptr;
        // git's records are read as the line begins: they tell what a git command does only while
        // every command before it surely left them (and the files) as they were.
        GitRecordsTold told(reading, depth);
        for (std::size_t i = 0; i < reading.commands.size() && found_ != Kind::policy; ++i) {
            const ShellWords::Command& command = reading.commands[i];
            const Folders& folders = folderAt(i);
            if (previous && (folders.known != previous->known || folders.untold != previous->untold ||
                             folders.moved != previous->moved || command.homes != *previousHomes)) {
                readHere.clear();
            }
            previous = &folders;
            previousHomes = &command.homes;
            std::unordered_set<std::string>* read =
                folders.known == everywhere_.known && command.homes.empty() ? &readEverywhere_ : nullptr;
            note(found_, setUpChangesBy(command));
            noteFound(command, folders);
            noteUntoldCode(command);
            note(found_, gitChanges(command, folders, told, places_, environment_));
            told.after(command);
            const auto readOnce = [&](const Word& word) {
                if (!word.braceWords.empty()) return readWord(word, folders, command.homes, read, depth);
                std::string key = word.text;
                key.push_back('\0');
                for (const bool flag : {word.known, word.pattern, word.quoted, word.fields, word.zshPattern}) {
                    key.push_back(flag ? '1' : '0');
                }
                if (readHere.insert(std::move(key)).second) readWord(word, folders, command.homes, read, depth);
            };
            for (const std::vector<Word>* words : {&command.assignments, &command.words}) {
                for (const Word& word : *words) readOnce(word);
            }
            for (const ShellWords::Redirection& redirection : command.redirections) readOnce(redirection.target);
        }
        const ShellWords::Homes noHomes;
        const ShellWords::Homes& lineHomes = reading.commands.empty() ? noHomes : reading.commands.back().homes;
        for (const std::string& body : reading.hereDocuments) readCode(body, after, lineHomes, depth);
        if (std::find(reading.parameters.begin(), reading.parameters.end(), PolicyStore::policyHomeVariable) !=
            reading.parameters.end()) {
            note(found_, Kind::policy);
        }
    }

    // Text read roughly, as no shell reads it, in the folders given (line continuations joined,
    // quotes and backslashes and a "$" before a quote dropped, cut at blanks and the characters
    // that end a path), each piece as a path where its links lead, "~" as each value the line
    // may have given HOME (`homes`).
    void readRoughly(std::string_view text, const Folders& folders, const ShellWords::Homes& homes) {
        const std::string unquoted = withoutQuoting(text);
        const std::string tilded = withHomeAsTilde(unquoted);
        const Folders lexical{folders.known, false, folders.moved};
        // A piece read in every folder the line reaches need not be read again.
        const bool everywhere = folders.known == everywhere_.known;
        const auto fresh = [&](std::string_view piece) {
            return everywhere ? readEverywhere_.insert(std::string(piece)).second
                              : readEverywhere_.find(std::string(piece)) == readEverywhere_.end();
        };
        const auto readPiece = [&](std::string_view piece) {
            note(found_, judge_.kindOfPath(piece, lexical, true));
            for (const OptionReader::JoinedValue& value : OptionReader::joinedValues(piece)) {
                note(found_, judge_.kindOfPath(value.text, lexical, true));
            }
        };
        std::vector<std::string_view> pieces;
        forEachPiece(tilded, places_.namesWithBreaks(), [&](std::string_view piece) {
            pieces.push_back(piece);
            if (found_ == Kind::policy || !fresh(piece)) return;
            readPiece(piece);
            if (homes.empty() || (piece != "~" && !piece.starts_with("~/"))) return;
            std::string moved(1, ShellWords::kHomeFolder);
            moved += piece.substr(1);
            for (const std::string& each : textsOf(moved, lexical, homes, homeFolder_)) {
                if (each.find(ShellWords::kUntold) == std::string::npos) readPiece(each);
            }
        });
        for (std::size_t i = 0; i < pieces.size(); ++i) {
            if (pieces[i].ends_with(Locations::kSetupToolName) &&
                Path::lastComponent(pieces[i]) == Locations::kSetupToolName) {
                // Words may be added after the last one the text shows (xargs, a program's own
                // list of arguments), or stand for others: the tool's words are told only when
                // a plain word follows it, which the tool refuses unless it is a command.
                const std::span<const std::string_view> rest = std::span(pieces).subspan(i + 1);
                const bool told = !rest.empty() && std::all_of(rest.front().begin(), rest.front().end(), [](char c) {
                    return Text::isAsciiLetter(c) || Text::isAsciiDigit(c) || c == '-' || c == '_' || c == '=' ||
                           c == '.' || c == '/';
                });
                note(found_, setUpChanges(rest, told));
            }
        }
        noteMentions(unquoted);
    }

    // Whether the text names the policy's folder or variable as a whole name.
    void noteMentions(std::string_view text) {
        if (text.find(PolicyStore::policyHomeVariable) != std::string::npos || mentionsPolicyFolderName(text)) {
            mentionsPolicy_ = true;
        }
    }

private:
    // "find" acting on what it finds (deleting, running a program that may write, writing a
    // list) acts on every file below its starting folders that its name tests may match: a
    // guarded one among them is guarded. Without a name test, or with a test of the whole path,
    // every file may be one.
    void noteFound(const ShellWords::Command& command, const Folders& folders) {
        const std::vector<Word>& words = command.words;
        if (words.empty() || !words.front().known || Path::lastComponent(words.front().text) != "find") return;
        std::size_t i = 1;
        while (i < words.size() && (words[i].text == "-H" || words[i].text == "-L" || words[i].text == "-P" ||
                                    words[i].text.starts_with("-O"))) {
            ++i;
        }
        if (i < words.size() && words[i].text == "-D") i += 2;
        std::vector<const Word*> starts;
        for (; i < words.size(); ++i) {
            const std::string& text = words[i].text;
            if (text.starts_with('-') || text == "(" || text == "!" || text == ")" || text == ",") break;
            starts.push_back(&words[i]);
        }
        bool acts = false;
        bool everyName = true;
        std::vector<std::string> names;
        for (std::size_t k = i; k < words.size(); ++k) {
            const std::string& text = words[k].text;
            if (text == "-delete" || text.starts_with("-fprint") || text == "-fls") acts = true;
            if (text == "-exec" || text == "-execdir" || text == "-ok" || text == "-okdir") {
                std::size_t end = k + 1;
                while (end < words.size() && words[end].text != ";" && words[end].text != "+") ++end;
                std::vector<Word> run(words.begin() + static_cast<std::ptrdiff_t>(k + 1),
                                      words.begin() + static_cast<std::ptrdiff_t>(end));
                const std::optional<std::vector<ProgramTable::Write>> writes = ProgramTable::writesOf(run);
                if (run.empty() || !writes || !writes->empty()) acts = true;
                k = end;
                continue;
            }
            if ((text == "-name" || text == "-iname") && k + 1 < words.size()) {
                const Word& name = words[++k];
                if (!name.known || name.text.find(ShellWords::kUntold) != std::string::npos) {
                    names.push_back("*");
                } else {
                    names.push_back(name.text);
                }
                everyName = false;
            } else if (text == "-path" || text == "-ipath" || text == "-wholename" || text == "-iwholename" ||
                       text == "-regex" || text == "-iregex" || text == "-lname" || text == "-ilname") {
                names.push_back("*");
                everyName = false;
            }
        }
        if (!acts) return;
        if (everyName) names.assign(1, "*");
        Word dot;
        dot.text = ".";
        if (starts.empty()) starts.push_back(&dot);
        for (const Word* start : starts) {
            std::vector<std::string> absolutes;
            if (!start->known || start->text.find(ShellWords::kUntold) != std::string::npos || folders.untold) {
                absolutes.push_back("");
            }
            for (std::string& absolute : judge_.absolutes(start->text, folders)) {
                absolutes.push_back(Path::standardized(absolute));
            }
            for (const std::string& folder : absolutes) {
                for (const std::string& name : names) {
                    // Loosely, "*" may stand for any folders below the start: a file of the name
                    // at any depth, and the start itself.
                    note(found_, places_.kindOfPattern(folder + "/*" + name, true));
                    note(found_, places_.kindOfPattern(folder + "/" + name, true));
                }
            }
        }
    }

    // A shell or "eval" running text that cannot be told ("sh -c \"$(… | base64 -d)\"") may do
    // anything.
    void noteUntoldCode(const ShellWords::Command& command) {
        const std::vector<Word>& words = command.words;
        if (words.empty() || !words.front().known) return;
        const std::string name = Path::lastComponent(words.front().text);
        const bool evaluates = name == "eval";
        if (!evaluates && !ProgramTable::isShell(name)) return;
        for (std::size_t k = 1; k < words.size(); ++k) {
            // The word after an option cluster ending in "c" ("-c", "-ec").
            const std::string& before = words[k - 1].text;
            const bool code = evaluates || (before.size() > 1 && before.starts_with('-') && !before.starts_with("--") &&
                                            before.ends_with('c'));
            if (code && words[k].text.find(ShellWords::kUntold) != std::string::npos) {
                note(found_, Kind::policy);
                return;
            }
        }
    }

    // How deep a text a program may run as code is read again as a command line of its own.
    static constexpr int kMostCodeDepth = 4;

    void readWord(const Word& word, const Folders& folders, const ShellWords::Homes& homes,
                  std::unordered_set<std::string>* read, int depth) {
        if (found_ == Kind::policy) return;
        readText(word, folders, homes, read);
        if (word.manyBraceWords) {
            // Too many words to write out: read as a pattern of them all.
            for (const std::string& pattern : word.braceWords) {
                for (const std::string& text : textsOf(pattern, folders, homes, homeFolder_)) {
                    for (const std::string& absolute : judge_.absolutes(text, folders)) {
                        note(found_, places_.kindOfPattern(Path::standardized(absolute), true));
                    }
                    note(found_, places_.kindOfPattern(text, true));
                }
            }
        } else {
            for (const std::string& text : word.braceWords) {
                Word expanded = word;
                expanded.text = text;
                expanded.braceWords.clear();
                readText(expanded, folders, homes, read);
            }
        }
        if (word.fields || word.zshPattern) readExtendedPattern(word, folders, homes, read);
        readCode(word.text, folders, homes, depth);
    }

    // zsh's extended patterns: "a~b" may make "a", "^a" anything but "a", "a#" "a" repeated or
    // left out; the word is read without them too.
    void readExtendedPattern(const Word& word, const Folders& folders, const ShellWords::Homes& homes,
                             std::unordered_set<std::string>* read) {
        const std::string_view text = word.text;
        std::string without;
        const std::size_t but = text.find('~', 1);
        for (const char c : text.substr(0, but)) {
            if (c != '^' && c != '#') without.push_back(c);
        }
        if (without == text) return;
        Word plain = word;
        plain.text = std::move(without);
        plain.braceWords.clear();
        readText(plain, folders, homes, read);
        // And with each step that holds one of them as any name ("^x" is every name but x).
        std::string wide;
        for (std::size_t start = 0; start <= but && start <= text.size();) {
            const std::size_t end = std::min({text.find('/', start), but, text.size()});
            const std::string_view step = text.substr(start, end - start);
            wide += step.find_first_of("^#") != std::string_view::npos ? std::string_view("*") : step;
            if (end >= std::min(but, text.size())) break;
            wide += '/';
            start = end + 1;
        }
        if (wide == plain.text) return;
        plain.text = std::move(wide);
        plain.pattern = true;
        readText(plain, folders, homes, read);
    }

    // A word's text as a path, with the shell's folders and home folder it marks read (see
    // textsOf), and each value it, or a piece of it ("LC_X=-o.codex/config.toml", whose value
    // the shell splits into words), may hold joined to an option's letter.
    void readText(const Word& word, const Folders& folders, const ShellWords::Homes& homes,
                  std::unordered_set<std::string>* read) {
        for (const std::string& text : textsOf(word.text, folders, homes, homeFolder_)) {
            Word told = word;
            told.text = text;
            note(found_, judge_.kindOfWord(told, folders, read));
            const auto readValues = [&](std::string_view piece) {
                if (!piece.starts_with('-')) return;
                for (const OptionReader::JoinedValue& value : OptionReader::joinedValues(piece)) {
                    // A value among the letters leads through a link only where its first step is one.
                    const bool throughLinks = !value.amongLetters || firstStepStands(value.text, folders);
                    note(found_, judge_.kindOfPath(value.text, folders, true, !throughLinks));
                }
            };
            readValues(text);
            forEachPiece(text, places_.namesWithBreaks(), [&](std::string_view piece) {
                if (piece.size() < text.size()) readValues(piece);
            });
        }
    }

    // Whether the path's first step is an entry of a folder the shell may be in.
    bool firstStepStands(std::string_view path, const Folders& folders) const {
        const std::string_view step = path.substr(0, path.find('/'));
        for (const std::string& folder : *folders.known) {
            try {
                if (judge_.files().status(Path::join(folder, step), FileInterface::FollowLinks::no)) return true;
            } catch (const SystemError&) {
                return true;  // could not look: it may be a link
            }
        }
        return folders.untold;
    }

    // Text a program may run as code (a word of "sh -c", a here-document fed to a shell): read
    // as a command line of its own, and roughly.
    void readCode(std::string_view text, const Folders& folders, const ShellWords::Homes& homes, int depth) {
        if (found_ == Kind::policy) return;
        if (text.find_first_of(" \t\n;&|<>(){}$`'\"\\") == std::string_view::npos) {
            // Read as the words above already read it; only a name it mentions is left.
            noteMentions(text);
            return;
        }
        readRoughly(text, folders, homes);
        if (depth >= kMostCodeDepth) return;
        const ShellWords::Reading inner =
            ShellWords::read(text, homes.empty() ? ShellWords::Homes{homeFolder_} : homes);
        // The shell that runs it may change folder: where it does, its relative words are
        // read as endings.
        Folders innerFolders = folders;
        for (const ShellWords::Command& command : inner.commands) {
            if (command.words.empty()) continue;
            const Word& program = command.words.front();
            if (!program.known || program.text == "cd" || program.text == "pushd" || program.text == "popd") {
                innerFolders.untold = true;
            }
        }
        readWords(
            inner, [&](std::size_t) -> const Folders& { return innerFolders; }, innerFolders, depth + 1);
    }

    const Places& places_;
    const Judge& judge_;
    const std::optional<std::string>& homeFolder_;
    const Folders& everywhere_;
    std::optional<Kind> found_;
    const Environment& environment_;
    bool mentionsPolicy_ = false;
    // The pieces read in every folder the line may reach, which need not be read again.
    std::unordered_set<std::string> readEverywhere_;
};

// What the command names, beside what is `found` already.
std::optional<Kind> namesGuardedPlace(std::string_view command, const ShellWords::Reading& reading,
                                      const std::vector<Folders>& folders, const Places& places, const Judge& judge,
                                      const std::optional<std::string>& homeFolder, std::optional<Kind> found,
                                      const Environment& environment) {
    Naming naming(places, judge, homeFolder, folders.back(), found, environment);
    naming.readWords(
        reading, [&](std::size_t i) -> const Folders& { return folders[i]; }, folders.back(), 0);
    // A line the reader could not read completely is read roughly as a whole.
    const ShellWords::Homes noHomes;
    if (!reading.complete) {
        naming.readRoughly(command, folders.back(), reading.commands.empty() ? noHomes : reading.commands.back().homes);
    }
    std::optional<Kind> named = naming.found();
    note(named, judge.kindOfLandings());
    return named;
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
                                      const PolicyRule::PathContext& context, const Environment& environment) {
    const Judge judge(places, context);
    const ShellWords::Reading reading = ShellWords::read(command, context.homeFolder);
    const std::vector<Folders> folders = foldersOf(reading, context, places.files());
    const Proof proof = prove(reading, folders, judge);
    if (proof.proven) {
        // A proven read may still be a git command that applies what git's records hold ("git
        // commit" applying a merge's saved stash).
        std::optional<Kind> found;
        GitRecordsTold told(reading, 0);
        for (std::size_t i = 0; i < reading.commands.size(); ++i) {
            note(found, gitChanges(reading.commands[i], folders[i], told, places, environment));
            told.after(reading.commands[i]);
        }
        return found;
    }
    std::optional<Kind> found = proof.writes;
    note(found, runsInGuardedFolder(places, context));
    if (found == Kind::policy) return found;
    return namesGuardedPlace(command, reading, folders, places, judge, context.homeFolder, found, environment);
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
    if (shell) return judgeShellCommand(*subject, places, context, environment);
    Folders folders;
    if (context.workingFolder && Path::isAbsolute(*context.workingFolder))
        folders.known = std::make_shared<const Folders::List>(Folders::List{*context.workingFolder});
    return Judge(places, context).kindOfPath(*subject, folders, false);
}

}  // namespace corvane::PolicyFileGuard
