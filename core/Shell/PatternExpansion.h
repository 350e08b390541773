// A word's pattern expanded against the files as the shell expands it: "*", "?" and "[…]" in a
// step match the names a folder holds, never a "/", and a leading "." only as written unless the
// shell's options say otherwise. Bounded: each name looked at is a step, each path made a match,
// and an expansion past its budget stops and says so.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "Foundation/FileInterface.h"

namespace corvane::PatternExpansion {

struct Options {
    bool dotNames = false;  // a wildcard matches a leading "." too (bash's dotglob, zsh's GLOB_DOTS)
    // A "**" step matches any number of folders, none included (bash's globstar, zsh), and
    // "***" the same through links (zsh).
    bool anyDepth = false;
};

// What the expansions of one reading may still spend, shared by them.
struct Budget {
    std::size_t steps = 20000;   // names looked at, folders' entries examined
    std::size_t matches = 2000;  // paths made
    bool exceeded = false;       // an expansion stopped before its end
};

struct Match {
    std::string path;  // absolute: the folder the pattern was read in, joined with `word`
    std::string word;  // the word as the shell hands it to the program
};

// The paths a pattern (a word of the shell, relative to `folder`, or absolute) names on the file
// system, as the shell expands it: each that is there (a link that leads nowhere included).
// Letters match in either case, as a file system that ignores case opens them. A folder that
// cannot be listed adds nothing, as for the shell.
std::vector<Match> expand(std::string_view pattern, std::string_view folder, const FileInterface& files,
                          const Options& options, Budget& budget);

}  // namespace corvane::PatternExpansion
