#include "Shell/PatternExpansion.h"

#include <deque>
#include <optional>
#include <utility>

#include "Foundation/Glob.h"
#include "Foundation/Path.h"
#include "Foundation/SystemError.h"

namespace corvane::PatternExpansion {

namespace {

// A word made so far, and where it is.
struct Partial {
    std::string path;
    std::string word;
};

std::string joinedWord(const std::string& word, std::string_view step) {
    if (word.empty()) return std::string(step);
    return word.back() == '/' ? word + std::string(step) : word + "/" + std::string(step);
}

class Expansion {
public:
    Expansion(const FileInterface& files, const Options& options, Budget& budget)
        : files_(files), options_(options), budget_(budget) {}

    // The paths the step leads to from each made so far. A step without a wildcard is kept as
    // written before the first with one (the listing below finds what is there); after one, only
    // where something is there (a link that leads nowhere included), as the shell keeps a match.
    std::vector<Partial> stepThrough(std::vector<Partial> current, std::string_view step, bool matched) {
        std::vector<Partial> next;
        if (!Glob::holdsWildcard(step)) {
            for (Partial& partial : current) {
                Partial made{Path::join(partial.path, step), joinedWord(partial.word, step)};
                if (!matched || exists(made.path)) next.push_back(std::move(made));
            }
        } else if ((step == "**" || step == "***") && options_.anyDepth) {
            for (Partial& partial : current) below(partial, next, step == "***");
        } else {
            for (const Partial& partial : current) matching(partial, step, next);
        }
        if (next.size() > budget_.matches) {
            budget_.exceeded = true;
            next.resize(budget_.matches);
        }
        return next;
    }

private:
    // Takes one step of the budget; false when none is left.
    bool spend() {
        if (budget_.steps == 0) {
            budget_.exceeded = true;
            return false;
        }
        --budget_.steps;
        return true;
    }

    bool exists(const std::string& path) {
        if (!spend()) return false;
        try {
            return files_.status(path, FileInterface::FollowLinks::no).has_value();
        } catch (const SystemError&) {
            return true;  // it cannot be examined: it may be there
        }
    }

    std::vector<std::string> namesIn(const std::string& folder) {
        try {
            return files_.listFolder(folder);
        } catch (const SystemError&) {
            return {};  // no folder, or one the shell cannot list either
        }
    }

    // The names of the folder that the step matches; "." and ".." where the step begins with
    // a "." (as some shells still give them).
    void matching(const Partial& partial, std::string_view step, std::vector<Partial>& next) {
        std::vector<std::string> names = namesIn(partial.path);
        if (step.starts_with('.')) names.insert(names.begin(), {".", ".."});
        const Glob::Options glob{.pathName = true, .period = !options_.dotNames, .caseFold = true};
        for (const std::string& name : names) {
            if (!spend()) return;
            if (Glob::matches(step, name, glob)) {
                next.push_back({Path::join(partial.path, name), joinedWord(partial.word, name)});
            }
        }
    }

    // "**": the folder itself and every folder below it, links not followed (as bash's
    // globstar and zsh), or, for zsh's "***", followed; names with a leading "." only with
    // dotNames.
    void below(const Partial& partial, std::vector<Partial>& next, bool throughLinks) {
        std::deque<Partial> waiting{partial};
        while (!waiting.empty()) {
            Partial folder = std::move(waiting.front());
            waiting.pop_front();
            next.push_back(folder);
            if (next.size() > budget_.matches) {
                budget_.exceeded = true;
                return;
            }
            for (const std::string& name : namesIn(folder.path)) {
                if (!spend() || !spend()) return;
                if (name.starts_with('.') && !options_.dotNames) continue;
                const std::string path = Path::join(folder.path, name);
                std::optional<FileInterface::Status> status;
                try {
                    status = files_.status(
                        path, throughLinks ? FileInterface::FollowLinks::yes : FileInterface::FollowLinks::no);
                } catch (const SystemError&) {
                    continue;
                }
                if (status && status->kind == FileInterface::EntryKind::folder) {
                    waiting.push_back({path, joinedWord(folder.word, name)});
                }
            }
        }
    }

    const FileInterface& files_;
    const Options& options_;
    Budget& budget_;
};

}  // namespace

std::vector<Match> expand(std::string_view pattern, std::string_view folder, const FileInterface& files,
                          const Options& options, Budget& budget) {
    const bool absolute = Path::isAbsolute(pattern);
    std::vector<Partial> current{{absolute ? std::string("/") : std::string(folder), absolute ? "/" : ""}};
    Expansion expansion(files, options, budget);
    bool matched = false;
    for (const std::string_view step : Path::components(pattern)) {
        current = expansion.stepThrough(std::move(current), step, matched);
        matched = matched || Glob::holdsWildcard(step);
        if (current.empty()) break;
    }
    std::vector<Match> matches;
    matches.reserve(current.size());
    for (Partial& partial : current) matches.push_back({std::move(partial.path), std::move(partial.word)});
    if (budget.matches >= matches.size()) {
        budget.matches -= matches.size();
    } else {
        budget.matches = 0;
    }
    return matches;
}

}  // namespace corvane::PatternExpansion
