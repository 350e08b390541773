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

// The text of `text` (strict JSON) changed to `after`, or nothing when the change is not one kept
// byte for byte: where `after` adds a member or an element, moves one, or changes a value into a
// container it was not, or where `text` names a key twice. A value written anew (a changed
// string, number or literal, or a container emptied) is written as the JSON layer writes it,
// "/" as it is.
std::optional<std::string> rewritten(std::string_view text, const nlohmann::json& after);

}  // namespace corvane::JsonTextEdit
