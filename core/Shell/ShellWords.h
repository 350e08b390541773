// A shell command line read as the shell cuts it, without running anything: its simple commands
// in order, each with its assignments, its words (the program first) and its redirections. Words
// are cut before the quoting is undone, so a quoted word keeps its blanks and operators; then
// quotes and backslashes are dropped, ANSI-C quoting ($'…') decoded, and "$HOME", "${HOME}" and an
// unquoted leading "~" read as the home folder. What cannot be told without running the line (a
// substitution, another variable, a pattern, a brace expansion) is marked, never guessed; what the
// shell hands a program as it stands (a here-document's body) is kept for whoever reads it. The
// folder the shell is in, and a home folder the line itself may have changed, are marked for whoever
// follows the line's folders to read.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace corvane::ShellWords {

// Stands in a word's text for the value of an expansion that cannot be told (a variable other
// than HOME, a command substitution, "~user"): that part of the word may be anything.
inline constexpr char kUntold = '\0';
// Stand in a word's text for the folder the shell is in when it expands the word ("$PWD",
// "${PWD}", "~+"), the one it was in before its last "cd" ("$OLDPWD", "~-"), and the home folder
// where the line may have changed HOME before (see Command::homes). Whoever follows the line's
// folders reads them; such a word is not `known`. Once the line may have changed PWD or OLDPWD
// themselves, their expansions are untold instead.
inline constexpr char kWorkingFolder = '\x01';
inline constexpr char kPreviousFolder = '\x02';
inline constexpr char kHomeFolder = '\x03';

// What "~" may stand for: each of these, one that cannot be told as nothing.
using Homes = std::vector<std::optional<std::string>>;

// The most words a brace expansion is written out to (see Word::braceWords).
inline constexpr std::size_t kMostBraceWords = 128;

struct Word {
    std::string text;      // as the program receives it, each untold part written kUntold
    bool known = true;     // no untold part, no brace expansion, nothing zsh expands ("=name")
    bool pattern = false;  // holds "*", "?" or "[" (quoted or not)
    bool quoted = false;   // some of it was quoted or escaped: no reserved word, no assignment
    // The shell may make it any number of words, each any text: it holds an expansion outside
    // double quotes (or "$@" inside them), a "*", "?" or "[" outside quotes, or a brace
    // expansion. A word that is not `known` but not `fields` either is one word of untold text.
    bool fields = false;
    // zsh's extended patterns ("a~b", "a^b", "a#", and with BRACE_CCL "a{bc}") may make it any
    // number of words, each beginning as it does up to the pattern (never with "-"); but for a
    // brace, such a word is a `pattern` too.
    bool zshPattern = false;
    // The words a brace expansion ("{a,b}", "{1..3}") makes of it, in order; when there would
    // be more than kMostBraceWords, one pattern instead, each brace written "*"
    // (`manyBraceWords`). Empty for a word without one.
    std::vector<std::string> braceWords;
    bool manyBraceWords = false;

    bool operator==(const Word&) const = default;
};

struct Redirection {
    // Opens its file for writing: ">", ">>", ">|", "&>", "&>>", "<>", ">&" before a file name,
    // and zsh's ">!", ">>!", "&>!". Otherwise it only reads: a "<", or a here-string ("<<<"),
    // whose word no shell reads as a path, but a program fed it may ("xargs rm"). A
    // here-document or a copy of another descriptor ("2>&1", ">&-") names no file and is not
    // listed.
    bool writes = false;
    // Spelled with zsh's "!" (">!", ">>!", "&>!"): zsh writes the target, bash a file named "!"
    // (or "!" and the target's text when they are joined) and hands the target to the program.
    bool zshOnly = false;
    Word target;  // for a here-string, the text fed to the program

    bool operator==(const Redirection&) const = default;
};

struct Command {
    std::vector<Word> assignments;  // "NAME=value" words before the program
    // The program and its arguments; reserved words left out. In "[[ … ]]" the first word is
    // "[[" and the operators ("&&", "||", "!", "(", ")", "<", ">") are words of their own.
    std::vector<Word> words;
    std::vector<Redirection> redirections;
    // Where the line may have changed HOME before this command ends (an assignment, "export",
    // "read", "unset", "eval", …), what "~", "$HOME", "${HOME}" and a bare "cd" may stand for:
    // every value it may have had since the line began (a subshell's is kept too), its words
    // holding kHomeFolder for it. Empty where HOME stays the home folder the reading was given.
    Homes homes;

    bool operator==(const Command&) const = default;
};

struct Reading {
    // Every simple command in the order it stands, those inside a substitution after the one
    // that holds it.
    std::vector<Command> commands;
    // False when the line holds something whose effect the reading cannot tell: a command,
    // process or arithmetic substitution, an arithmetic command ("((…))", "for ((…))"), a
    // parameter expansion with an operator ("${a:=b}", "${a@P}"), a quote left open, a "(" that
    // starts no subshell (a function; within a word, a group of bash's or zsh's extended patterns
    // or a zsh glob qualifier, which, with its operator, stands in the word as a "*"), a "case", a
    // here-document whose body is expanded and holds an expansion, or a redirection without a
    // target. The commands of the substitutions in an expanded here-document's body, read as in
    // double quotes, follow the command the document is fed to.
    bool complete = true;
    // The body of each here-document, as written: text the program it is fed to may run as code.
    std::vector<std::string> hereDocuments;
    // The name of each parameter the line expands, other than HOME, once each in order.
    std::vector<std::string> parameters;

    bool operator==(const Reading&) const = default;
};

// Reads a command line (bash's syntax, which sh and zsh share in these parts). `homeFolder` is
// what "~" and "$HOME" stand for; without it they are untold.
Reading read(std::string_view command, const std::optional<std::string>& homeFolder);
// The same where "~" may stand for any of `homes` as the line begins (a line run by another, after
// its own changes of HOME).
Reading read(std::string_view command, const Homes& homes);

}  // namespace corvane::ShellWords
