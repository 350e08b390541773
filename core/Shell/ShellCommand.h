// What a shell command line holds beyond the one program an allow pattern names: the operators
// that chain, pipe, redirect or substitute commands (and the expansions that can run one), line
// breaks, and blanks the shell keeps inside a word. An allow pattern for the shell covers a
// command only when it spells out every such marker the command holds, as often.
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

namespace corvane::ShellCommand {

// Texts that chain, pipe, redirect or substitute shell commands.
enum class Marker : std::size_t {
    andList,       // "&&"
    orList,        // "||"
    semicolon,     // ";"
    pipe,          // "|"
    substitution,  // "$("
    backQuote,     // "`"
    output,        // ">"
    input,         // "<"
    // A single "&": a command sent to the background, followed by another, chains as surely as
    // "&&" does.
    background,
    // "${" and "$[": an expansion that assigns a variable ("${a:=...}") and reads it again as a
    // prompt ("${a@P}") or as arithmetic (an array index, "$[a]") runs the command substitution
    // the value holds, and the value can be spelled without "$(" ("$'\x24(rm -rf ~)'").
    parameterExpansion,
    arithmetic,
    // "<(" and ">(" run a command, where a lone "<" or ">" only redirects: a pattern that spells
    // out a redirection must not cover a process substitution.
    processSubstitution,
    // Not a marker: how many kinds there are.
    count,
};

// How often a text holds each marker.
struct MarkerCounts {
    std::array<std::size_t, static_cast<std::size_t>(Marker::count)> counts{};

    bool operator==(const MarkerCounts&) const = default;

    std::size_t& operator[](Marker marker) { return counts[static_cast<std::size_t>(marker)]; }
    std::size_t operator[](Marker marker) const { return counts[static_cast<std::size_t>(marker)]; }

    // True when some marker stands here more often than in `other`.
    bool anyAbove(const MarkerCounts& other) const;
    // Each count raised to `other`'s where that is higher.
    void raiseTo(const MarkerCounts& other);
};

// What of a command an allow pattern has to spell out, read once per command.
struct Shape {
    MarkerCounts markers;
    bool severalLines = false;      // a line break stands in the command
    bool blankInsideAWord = false;  // ... or white space the shell does not split words at

    bool operator==(const Shape&) const = default;

    // The most of both: a request is judged on its target and its command alike.
    void include(const Shape& other);
};

// The shape of a command as the agent sent it (collapsing would turn a line break into a
// space). An "&" that belongs to a redirection (">&", "<&", "&>") or to the pipe "|&" sends
// nothing to the background: a pattern such as "make * 2>&1" must not cover
// "make x & rm -rf ~ 2>&1". After a ">" or "<" quoted by a backslash it does ("\>&" is the text
// ">" sent to the background).
Shape shapeOf(std::string_view command);

// How often a glob pattern spells out each marker, counted on the text it stands for: glob
// escapes undone ("\\" is one backslash, "\[" a "["), so that an exact rule counts what its own
// command holds, and each wildcard or bracket expression read as text that is no marker.
MarkerCounts markersSpelledOut(std::string_view pattern);

// True when the pattern spells out every marker of the command at least as often as the
// command holds it. A collapsed pattern holds no line break, so a command of several lines is
// never covered, nor one with a blank the shell keeps inside a word.
bool covers(std::string_view pattern, const Shape& command);

}  // namespace corvane::ShellCommand
