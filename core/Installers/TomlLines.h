// TOML read a line at a time, as far as an installer that edits lines needs it: which lines are
// table headers (and their keys), which set a key (and the value's text), which go on with a
// value begun above, and which are blank or comments. It is not a TOML parser: values are not
// read, only the strings in them are taken out, and arrays and multi-line strings are followed
// to their end so that their lines are never taken for headers or keys.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace corvane::TomlLines {

enum class Kind {
    blank,         // nothing but spaces and tabs
    comment,       // a comment alone on its line
    header,        // "[table]" or "[[array.of.tables]]"
    key,           // "key = value"
    continuation,  // the rest of a value begun on an earlier line
    other,         // none of these: not TOML
};

struct Line {
    Kind kind = Kind::blank;
    // A header's table, or a key line's own key, as parts: quotes taken off, escapes undone and
    // blanks around the dots dropped (`hooks . "Stop"` is hooks, Stop).
    std::vector<std::string> key{};
    bool arrayTable = false;  // a header of the form "[[…]]"
    // A key line's value as far as it stands on this line: trimmed, a closing comment left out.
    std::string value{};
    // The strings of a value that begin on this line, their escapes undone, in order.
    std::vector<std::string> strings{};
    // The line cannot be what it starts as: a header or a string that is not closed on it.
    bool broken = false;
    // How deep the tables and values set on the line nest, counted so that a parser builds them
    // no deeper: two for each part of a header (a table, and the array it may stand in), one for
    // each part of a key, each array and inline table open, and each part of a key inside an
    // inline table.
    std::size_t nesting = 0;
};

struct Document {
    // The text split at every line feed (a final line feed gives a last, empty line); a line
    // keeps a carriage return before its line feed, which is read as part of the line break.
    std::vector<std::string_view> lines{};
    std::vector<Line> read{};  // one per line
    // Where the text ends inside a value, string or header that is not closed (the text was cut
    // short): the first line of that value.
    std::optional<std::size_t> unfinishedFrom{};
    // How deep the text's tables and values nest at most (the deepest of its lines').
    std::size_t nesting = 0;
};

// Whether a line holds nothing but spaces and tabs (before a carriage return that belongs to
// its line break).
bool isBlank(std::string_view line);

// Reads the text; the document's lines point into it.
Document read(std::string_view text);

// The contents of the value when it is exactly one string on one line, basic ("…") or
// literal ('…'); none otherwise.
std::optional<std::string> stringValue(std::string_view value);

}  // namespace corvane::TomlLines
