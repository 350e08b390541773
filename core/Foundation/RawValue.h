// Raw-value enumerations: each enum class E offers `std::string_view toString(E)` and a
// specialisation of `fromString<E>`, the exact (byte for byte) inverse. Both read one table of
// every case and its raw value, the only place that names them.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>

namespace corvane {

template <class E>
std::optional<E> fromString(std::string_view rawValue);

template <class E>
struct RawValueCase {
    E value;
    std::string_view rawValue;
};

// Every case of an enumeration whose cases count 0, 1, 2, ... with its raw value, in declaration
// order. A table that skips, repeats or reorders a case, leaves out the last ones, or gives two
// cases one raw value, does not compile.
namespace rawvalues {

// Whether `value` is one of its enumeration's named cases. g++ and clang++ both spell a value that
// no case holds as a cast, "(E)4", in a function's pretty name; a compiler that spells it some
// other way is taken to name every value, so nothing is checked there.
template <auto value>
consteval bool isNamedCase() {
    const std::string_view name = __PRETTY_FUNCTION__;
    const std::string_view marker = "value = ";
    const std::size_t at = name.find(marker);
    return at == std::string_view::npos || at + marker.size() >= name.size() || name[at + marker.size()] != '(';
}

}  // namespace rawvalues

template <class E, std::size_t N>
class RawValueTable {
public:
    consteval RawValueTable(const RawValueCase<E> (&cases)[N]) {
        for (std::size_t i = 0; i < N; ++i) {
            if (static_cast<std::size_t>(cases[i].value) != i) throw "a case is skipped, repeated or out of order";
            for (std::size_t j = 0; j < i; ++j) {
                if (cases[j].rawValue == cases[i].rawValue) throw "two cases share one raw value";
            }
            cases_[i] = cases[i];
        }
        if (rawvalues::isNamedCase<static_cast<E>(N)>()) throw "a case after the table's last has no raw value";
    }

    // The raw value of `value`; the first case's for a value outside the enumeration.
    constexpr std::string_view toString(E value) const {
        const auto index = static_cast<std::size_t>(value);
        return cases_[index < N ? index : 0].rawValue;
    }
    // The case whose raw value is exactly `rawValue`.
    constexpr std::optional<E> fromString(std::string_view rawValue) const {
        for (const RawValueCase<E>& entry : cases_) {
            if (entry.rawValue == rawValue) return entry.value;
        }
        return std::nullopt;
    }
    // Every case, in declaration order.
    constexpr std::array<E, N> cases() const {
        std::array<E, N> values{};
        for (std::size_t i = 0; i < N; ++i) values[i] = cases_[i].value;
        return values;
    }

private:
    std::array<RawValueCase<E>, N> cases_{};
};

}  // namespace corvane
