/*
 * Reads a command line two ways: value and contains search every item, the program's name
 * included, for an exact match, while read walks the items after the name once, sorting each into
 * words, flags and option values and throwing ArgumentError at the first item it cannot place.
 */
#include "Foundation/Arguments.h"

#include <algorithm>
#include <iterator>

#include "Foundation/TextUtf8.h"

namespace corvane::Arguments {

std::optional<std::string> value(const std::vector<std::string>& arguments, std::string_view option) {
    const auto found = std::find(arguments.begin(), arguments.end(), option);
    // An option that is the last item has no value, so here it counts as absent rather than as an
    // error.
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
        if (item == "--") {
            // Every item after "--" is copied unchanged, so a later "-x" or "--" is a word too.
            reading.words.insert(reading.words.end(), arguments.begin() + static_cast<std::ptrdiff_t>(i) + 1,
                                 arguments.end());
            break;
        }
        if (!item.starts_with('-') || item == "-") {
            reading.words.push_back(item);
            continue;
        }
        // "--name=value", as GNU tools take it: the name before the first "=", the value after it.
        std::string name = item;
        std::optional<std::string> joined;
        // Only items starting "--" split at "=": "--agent=codex" gives "--agent" and "codex",
        // while "-a=b" is looked up whole and so is unknown.
        if (const std::size_t equals = item.find('='); item.starts_with("--") && equals != std::string::npos) {
            name = item.substr(0, equals);
            joined = item.substr(equals + 1);
        }
        if (std::find(flags.begin(), flags.end(), name) != flags.end()) {
            if (joined) throw ArgumentError("Option " + Text::quotedForMessage(name) + " takes no value");
            reading.flags.push_back(name);
            continue;
        }
        if (std::find(options.begin(), options.end(), name) == options.end())
            throw ArgumentError("Unknown option " + Text::quotedForMessage(item));
        if (!joined && i + 1 == arguments.size())
            throw ArgumentError("Option " + Text::quotedForMessage(name) + " needs a value");
        // Without a joined value, ++i takes the next item whatever it looks like, so "--out --x"
        // gives "--out" the value "--x"; emplace finding the name already present is how a repeat
        // shows.
        if (!reading.values.emplace(name, joined ? *joined : arguments[++i]).second)
            throw ArgumentError("Option " + Text::quotedForMessage(name) + " is given twice");
    }
    return reading;
}

}  // namespace corvane::Arguments
