#include "Foundation/Arguments.h"

#include <algorithm>
#include <iterator>

#include "Foundation/TextUtf8.h"

namespace corvane::Arguments {

std::optional<std::string> value(const std::vector<std::string>& arguments, std::string_view option) {
    const auto found = std::find(arguments.begin(), arguments.end(), option);
    if (found == arguments.end() || std::next(found) == arguments.end()) return std::nullopt;
    return *std::next(found);
}

bool contains(const std::vector<std::string>& arguments, std::string_view item) {
    return std::find(arguments.begin(), arguments.end(), item) != arguments.end();
}

Reading read(const std::vector<std::string>& arguments, std::initializer_list<std::string_view> options,
             std::initializer_list<std::string_view> flags) {
    Reading reading;
    for (std::size_t i = 1; i < arguments.size(); ++i) {
        const std::string& item = arguments[i];
        if (!item.starts_with('-') || item == "-") {
            reading.words.push_back(item);
            continue;
        }
        if (std::find(flags.begin(), flags.end(), item) != flags.end()) {
            reading.flags.push_back(item);
            continue;
        }
        if (std::find(options.begin(), options.end(), item) == options.end())
            throw ArgumentError("Unknown option " + Text::quotedForMessage(item));
        if (i + 1 == arguments.size()) throw ArgumentError("Option " + Text::quotedForMessage(item) + " needs a value");
        if (!reading.values.emplace(item, arguments[i + 1]).second)
            throw ArgumentError("Option " + Text::quotedForMessage(item) + " is given twice");
        ++i;
    }
    return reading;
}

}  // namespace corvane::Arguments
