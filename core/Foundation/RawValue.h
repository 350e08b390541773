// Raw-value enumerations: each enum class E offers `std::string_view toString(E)` and a
// specialisation of `fromString<E>`, the exact (byte for byte) inverse.
#pragma once

#include <optional>
#include <string_view>

namespace corvane {

template <class E>
std::optional<E> fromString(std::string_view rawValue);

}  // namespace corvane
