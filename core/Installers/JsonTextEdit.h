// A JSON document's text changed to a new value with every byte kept that the change leaves
// alone, as a user's settings file is edited by hand: the members and elements the new value no
// longer holds are taken out with the separator that led to them, values changed in place are
// written anew, and the order, layout and line breaks of everything else stay as they were.
#pragma once

#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace corvane::JsonTextEdit {

// The text of `text` (strict JSON, after a byte-order mark it may start with, which stays) changed
// to `after`, or nothing when the change is not one kept byte for byte: where `after` adds a
// member or an element, moves one, or changes a value into a container it was not, or where
// `text` names a key twice in an object the change reaches. An array's elements are kept in
// order, equal ones as they are, and of the others each one `after` still holds is changed in
// place, the rest taken out. A value written anew (a changed string, number or literal, or a
// container emptied) is written as the JSON layer writes it, "/" as it is. The result is read
// back: text that would not read as `after` is not given.
std::optional<std::string> rewritten(std::string_view text, const nlohmann::json& after);

// A key named twice in one object, the second time on `line` (from 1).
struct RepeatedKey {
    std::string key;
    std::size_t line = 0;
    bool operator==(const RepeatedKey&) const = default;
};
// The first key `text` (strict JSON) names twice in one object, in the order of the text; nothing
// where it names none twice, or is not JSON.
std::optional<RepeatedKey> repeatedKey(std::string_view text);

}  // namespace corvane::JsonTextEdit
