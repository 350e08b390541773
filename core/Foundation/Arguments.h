// A program's command line as both tools read it: the program's name first, then words and
// options whose value is the item right after them. No item is ever taken as anything else
// because of how it looks: a value may begin with "--".
#pragma once

#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace corvane::Arguments {

// The item after the first item equal to `option`, the program's name searched too; nothing
// when the option is absent or is the last item. Later occurrences are never looked at.
std::optional<std::string> value(const std::vector<std::string>& arguments, std::string_view option);

// Whether any item, the program's name included, equals `item`.
bool contains(const std::vector<std::string>& arguments, std::string_view item);

// The first item after the program's name that is neither one of `options` nor the item right
// after one of them (its value); nothing when every item is one of those.
std::optional<std::string> firstWord(const std::vector<std::string>& arguments,
                                     std::initializer_list<std::string_view> options);

}  // namespace corvane::Arguments
