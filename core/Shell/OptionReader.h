// A program's words read as its option parser reads them (getopt and getopt_long, and the few
// parsers that differ from them in a described way): which are options, with which values, and
// which are operands. One reader for every program; what differs is the program's description.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "Shell/ShellWords.h"

namespace corvane::OptionReader {

// What an option makes its program do.
enum class Role {
    plain,          // nothing written, nothing run
    writes,         // its value is a path the program writes
    intoFolder,     // its value is a folder the program writes its operands into (cp -t)
    notIntoFolder,  // the last operand is never a folder to write into (cp -T)
    script,         // its value is a script in the program's own language (sed -e)
    preserve,       // cp's --preserve: copying links as links when its value says so
    refused,        // it may make the program write or run anything
};

enum class Value {
    none,
    required,  // joined ("-ofile", "--output=file") or the next word
    optional,  // only joined
    two,       // the next two words ("--arg name value")
};

struct Option {
    std::vector<char> letters;            // "-o"
    std::vector<std::string_view> names;  // "--output", without the dashes
    Value value = Value::none;
    Role role = Role::plain;
};

// How a program's parser reads its words.
struct Syntax {
    bool permutes = true;       // options may follow operands (GNU); else the first operand ends them
    bool clusters = true;       // several letters in one word ("-vt")
    bool joinedValues = true;   // a letter's value joined to it ("-ofile"); else each letter of a
                                // cluster that takes one takes the next word, in order (tree)
    bool abbreviations = true;  // a long name may be cut short where no other begins the same
    bool numbers = false;       // "-5" is an option (a count, a context)
    bool singleDash = false;    // long names are written with one dash ("-name", find's)
};

// A program's options, read from a description: tokens apart with blanks, each the option's
// names apart with "," (one letter each, or a long name), then "=" when it takes a value, "?"
// when it takes one only joined, "+" when it takes two words; written first, ">" for `writes`,
// "@" for `intoFolder`, "^" for `notIntoFolder`, "%" for `script`, "~" for `preserve`, "!" for
// `refused`. "o,output=" is "-o FILE" and "--output=FILE"; ">o,output=" says it writes FILE.
std::vector<Option> optionsOf(std::string_view description);

struct Given {
    const Option* option = nullptr;
    std::vector<ShellWords::Word> values;
};

struct Reading {
    // False when a word is not understood: an option the description does not know, a long
    // name cut short to several, a value missing or given to an option that takes none, or a
    // word whose text cannot be told where an option may stand.
    bool understood = true;
    std::vector<Given> options;
    std::vector<ShellWords::Word> operands;
};

// Reads the words after the program's name. "--" ends the options (it is no operand).
Reading read(std::span<const ShellWords::Word> words, std::span<const Option> options, const Syntax& syntax);

// A value a word of single-letter options may hold joined to one of its letters, whatever the
// program: one the letters may hide behind themselves (`amongLetters`) begins with a letter or
// a digit.
struct JoinedValue {
    std::string_view text;
    bool amongLetters = false;
};

// The values a word of single-letter options ("-t.claude", "-vt.claude", "-o$HOME/x") may
// hold, from where its letters end back to as far as a file's first step can reach (a name
// holds at most 255 bytes); none for another word. Views into `word`.
std::vector<JoinedValue> joinedValues(std::string_view word);

}  // namespace corvane::OptionReader
