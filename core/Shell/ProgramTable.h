// What the programs a shell command runs do with their words, as each program reads them: one
// row per program that is known to write nothing but what its words say (and to run nothing),
// with its options (which take a value, which write the value's path, which make the program
// write or run anything) and its operands (which are written). A command whose program has no
// row, or whose words its row cannot read for sure, proves nothing.
#pragma once

#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "Shell/ShellWords.h"

namespace corvane::ProgramTable {

// A file a command writes: a path, or a copy's destination, into which it lands under the
// source's name when that is a folder.
struct Write {
    enum class Into { itself, folder, whicheverIsThere };
    ShellWords::Word path;
    std::optional<ShellWords::Word> source;
    Into into = Into::itself;

    bool operator==(const Write&) const = default;
};

// The files a simple command's program writes (its words, the program first), when the table
// knows the program to write nothing else and to run nothing, reading each word as the program
// will get it: the program named plainly, never by a path; every word's final form known (a
// word of untold text only where the program takes it as plain text), every option known to
// the row. Nothing when it may write or run anything else, or cannot be told.
std::optional<std::vector<Write>> writesOf(std::span<const ShellWords::Word> words);

// Whether the assignments only change the locale's texts (LC_ALL=C before grep), each to a value
// that is a locale's name: any other may change what a program runs (PATH, LD_PRELOAD, GIT_*),
// or be expanded later into words that cannot be told.
bool onlyLocale(std::span<const ShellWords::Word> assignments);

// Whether the line may change how the shell expands its patterns, so that "*", "?" and "[…]"
// match names that begin with "." and "**" folders at any depth (bash's dotglob, globstar and
// GLOBIGNORE, zsh's GLOB_DOTS and its "(D)" qualifier): it runs what sets the shell's options
// (shopt, set, setopt, unsetopt, emulate, alias, enable), runs words as commands (eval, source,
// ".", exec, command, builtin) or a program that cannot be told, names GLOBIGNORE, BASHOPTS or
// SHELLOPTS, starts a shell with options of its own, or cannot be read completely.
bool mayWidenPatterns(const ShellWords::Reading& reading);

// Whether a program of this name (a path's last step) is a shell, which runs the text given
// after "-c" as a command line.
bool isShell(std::string_view name);

}  // namespace corvane::ProgramTable
