// A shell command line read as the shell cuts it, without running anything: its simple commands
// in order, each with its assignments, its words (the program first) and its redirections. Words
// are cut before the quoting is undone, so a quoted word keeps its blanks and operators; then
// quotes and backslashes are dropped, ANSI-C quoting ($'…') decoded, and "$HOME", "${HOME}" and an
// unquoted leading "~" read as the home folder. What cannot be told without running the line (a
// substitution, another variable, a brace expansion) is marked, never guessed.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace corvane::ShellWords {

// Stands in a word's text for the value of an expansion that cannot be told (a variable other
// than HOME, a command substitution, "~user"): that part of the word may be anything.
inline constexpr char kUntold = '\0';

struct Word {
    std::string text;      // as the program receives it, each untold part written kUntold
    bool known = true;     // no untold part, and no brace expansion ("{a,b}", "{a..z}")
    bool pattern = false;  // holds "*", "?" or "[" (quoted or not), which the shell may expand
    bool quoted = false;   // some of it was quoted or escaped: no reserved word, no assignment

    bool operator==(const Word&) const = default;
};

struct Redirection {
    // Opens its file for writing: ">", ">>", ">|", "&>", "&>>", "<>", ">&" before a file name.
    // Otherwise it only reads (a "<" or a here-string); a here-document or a copy of another
    // descriptor ("2>&1", ">&-") names no file and is not listed.
    bool writes = false;
    Word target;

    bool operator==(const Redirection&) const = default;
};

struct Command {
    std::vector<Word> assignments;  // "NAME=value" words before the program
    std::vector<Word> words;        // the program and its arguments; reserved words left out
    std::vector<Redirection> redirections;

    bool operator==(const Command&) const = default;
};

struct Reading {
    // Every simple command in the order it stands, those inside a substitution after the one
    // that holds it.
    std::vector<Command> commands;
    // False when the line holds something whose effect the reading cannot tell: a command,
    // process or arithmetic substitution, a parameter expansion with an operator ("${a:=b}",
    // "${a@P}"), a quote left open, a "(" that starts no subshell (a function, an extended
    // pattern, a zsh glob qualifier), a "case", a here-document whose body is expanded and holds
    // an expansion, or a redirection without a target.
    bool complete = true;

    bool operator==(const Reading&) const = default;
};

// Reads a command line (bash's syntax, which sh and zsh share in these parts). `homeFolder` is
// what "~" and "$HOME" stand for; without it they are untold.
Reading read(std::string_view command, const std::optional<std::string>& homeFolder);

}  // namespace corvane::ShellWords
