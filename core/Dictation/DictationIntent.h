// What a hold of the dictation key is for: dictating text, or asking the assistant.
#pragma once

#include <optional>
#include <string_view>

#include "Foundation/RawValue.h"

namespace corvane {

enum class DictationIntent { dictate, ask };

std::string_view toString(DictationIntent intent);
template <>
std::optional<DictationIntent> fromString<DictationIntent>(std::string_view rawValue);

}  // namespace corvane
