// A program's command line as both tools read it: the program's name first, then words and
// options whose value is the item right after them (which the strict reading also takes joined
// to the option by "="). No item is ever taken as anything else because of how it looks: a value
// may begin with "--".
#pragma once

#include <initializer_list>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace corvane::Arguments {

// The item after the first item equal to `option`, the program's name searched too; nothing
// when the option is absent or is the last item. Later occurrences are never looked at.
std::optional<std::string> value(const std::vector<std::string>& arguments, std::string_view option);

// Whether any item, the program's name included, equals `item`.
bool contains(const std::vector<std::string>& arguments, std::string_view item);

// An item of a command line that is not understood; its text names the item, quoted as
// Text::quotedForMessage shows a word from outside.
class ArgumentError : public std::runtime_error {
public:
    explicit ArgumentError(const std::string& description) : std::runtime_error(description) {}
};

// A command line read strictly: its words in order, the value of each option given and the
// flags given (options without a value).
struct Reading {
    std::vector<std::string> words;
    std::map<std::string, std::string, std::less<>> values;
    std::vector<std::string> flags;

    bool operator==(const Reading&) const = default;
};

// Reads the items after the program's name: an item that begins with "-" must be one of
// `flags` or one of `options`, each option given at most once and followed by its value (which
// may begin with "-"), or, as GNU tools take it, joined to it by "=" in one item
// ("--agent=codex"; the value is all after the first "=", and may be empty); every other item is
// a word. As GNU tools take it too, an item "--" (other than an option's value) ends the options:
// it is no word, and every item after it is one. Throws ArgumentError naming the first item not
// understood: an unknown option, an option without its value, an option given twice, a flag
// given a value.
Reading read(const std::vector<std::string>& arguments, std::initializer_list<std::string_view> options,
             std::initializer_list<std::string_view> flags = {});

}  // namespace corvane::Arguments
