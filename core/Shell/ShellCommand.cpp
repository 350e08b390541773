#include "Shell/ShellCommand.h"

#include <algorithm>
#include <optional>
#include <string>

#include "Foundation/Text.h"

namespace corvane::ShellCommand {

namespace {

// "&&" is no "&", "||" is no "|": a pattern that spells out one must not cover the other. A
// longer run than two is read as both.
void countRun(MarkerCounts& counts, std::size_t length, std::optional<Marker> single, Marker doubled) {
    if (length != 2 && single) ++counts[*single];
    if (length >= 2) ++counts[doubled];
}

// Stands for text a wildcard supplies in the literal reading of a pattern (see literalText).
constexpr char kAnyText = '\0';

// True when an odd run of backslashes stands before the character at `index`: the shell reads it
// as a plain character, so "\>&" is the text ">" sent to the background, not a redirection. A
// run that starts after a wildcard of a pattern may be one backslash longer in the command: not
// quoted.
bool quoted(std::string_view text, std::size_t index, bool pattern) {
    std::size_t backslashes = 0;
    while (backslashes < index && text[index - 1 - backslashes] == '\\') ++backslashes;
    if (pattern && backslashes < index && text[index - 1 - backslashes] == kAnyText) return false;
    return backslashes % 2 == 1;
}

// The text a pattern spells out, as the command must hold it: glob escapes undone ("\\" is one
// backslash, "\[" a "["), each wildcard or bracket expression read as `kAnyText`.
std::string literalText(std::string_view pattern) {
    std::string literal;
    literal.reserve(pattern.size());
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        const char c = pattern[i];
        if (c == '\\') {
            literal.push_back(i + 1 < pattern.size() ? pattern[++i] : kAnyText);
        } else if (c == '*' || c == '?') {
            literal.push_back(kAnyText);
        } else if (c == '[') {
            std::size_t j = i + 1;
            if (j < pattern.size() && (pattern[j] == '!' || pattern[j] == '^')) ++j;
            if (j < pattern.size() && pattern[j] == ']') ++j;
            const std::size_t close = pattern.find(']', j);
            if (close == std::string_view::npos) {
                literal.push_back(c);
            } else {
                literal.push_back(kAnyText);
                i = close;
            }
        } else {
            literal.push_back(c);
        }
    }
    return literal;
}

// How often the text holds each marker: the command as the agent sent it, or the literal text of
// a pattern (`pattern`).
MarkerCounts markersIn(std::string_view text, bool pattern) {
    MarkerCounts counts;
    for (std::size_t i = 0; i < text.size();) {
        const char c = text[i];
        if (c == '&' || c == '|') {
            const std::size_t end = std::min(text.find_first_not_of(c, i), text.size());
            if (c == '|') {
                countRun(counts, end - i, Marker::pipe, Marker::orList);
            } else {
                const bool afterOperator = i > 0 && (text[i - 1] == '<' || text[i - 1] == '>' || text[i - 1] == '|') &&
                                           !quoted(text, i - 1, pattern);
                const bool joined = afterOperator || (end < text.size() && text[end] == '>');
                countRun(counts, end - i, end - i == 1 && joined ? std::nullopt : std::optional(Marker::background),
                         Marker::andList);
            }
            i = end;
            continue;
        }
        const bool opening = i + 1 < text.size();
        switch (c) {
            case ';': ++counts[Marker::semicolon]; break;
            case '`': ++counts[Marker::backQuote]; break;
            case '>':
            case '<':
                ++counts[c == '>' ? Marker::output : Marker::input];
                if (opening && text[i + 1] == '(') ++counts[Marker::processSubstitution];
                break;
            case '$':
                if (opening && text[i + 1] == '(') ++counts[Marker::substitution];
                if (opening && text[i + 1] == '{') ++counts[Marker::parameterExpansion];
                if (opening && text[i + 1] == '[') ++counts[Marker::arithmetic];
                break;
            default: break;
        }
        ++i;
    }
    return counts;
}

}  // namespace

bool MarkerCounts::anyAbove(const MarkerCounts& other) const {
    for (std::size_t kind = 0; kind < counts.size(); ++kind) {
        if (counts[kind] > other.counts[kind]) return true;
    }
    return false;
}

void MarkerCounts::raiseTo(const MarkerCounts& other) {
    for (std::size_t kind = 0; kind < counts.size(); ++kind) counts[kind] = std::max(counts[kind], other.counts[kind]);
}

void Shape::include(const Shape& other) {
    markers.raiseTo(other.markers);
    severalLines = severalLines || other.severalLines;
    blankInsideAWord = blankInsideAWord || other.blankInsideAWord;
}

Shape shapeOf(std::string_view command) {
    Shape shape;
    shape.markers = markersIn(command, false);
    for (const char32_t c : Text::scalars(command)) {
        if (Text::isLineBreak(c)) {
            shape.severalLines = true;
        } else if (c != U' ' && c != U'\t' && Text::isWhiteSpace(c)) {
            // The shell splits words only at spaces and tabs; any other white space (a no-break
            // space, say) stays inside a word while the collapsed subject reads a word break
            // there, so "git log\u00A0x" reads as "git log x" but runs git with the argument
            // "log\u00A0x", and a flag the pattern spells out after such a space reaches the
            // program glued to another word.
            shape.blankInsideAWord = true;
        }
    }
    return shape;
}

MarkerCounts markersSpelledOut(std::string_view pattern) { return markersIn(literalText(pattern), true); }

bool covers(std::string_view pattern, const Shape& command) {
    if (command.severalLines || command.blankInsideAWord) return false;
    // Most commands hold no marker at all: no pattern needs reading then.
    return command.markers == MarkerCounts{} || !command.markers.anyAbove(markersSpelledOut(pattern));
}

}  // namespace corvane::ShellCommand
