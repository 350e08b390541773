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
// cases one raw value, does not compile. Telling that the table leaves out the last cases reads
// a function's name as g++ and clang++ write it; under any other compiler no table compiles
// (with the message that says so) until that check is taught its spelling.
namespace rawvalues {

// Whether `value` is one of its enumeration's named cases. g++ and clang++ both name the value in
// a function's pretty name: a named case by its qualified name ("E::red", "<unnamed>::E::red",
// "(anonymous namespace)::E::red"), any other value as a cast ending in its number ("(E)4",
// "((anonymous namespace)::E)4"). A name is a cast when what follows its last ")" is a number.
template <auto value>
consteval bool isNamedCase() {
    const std::string_view name = __PRETTY_FUNCTION__;
    const std::string_view marker = "value = ";
    const std::size_t at = name.find(marker);
    if (at == std::string_view::npos) throw "this compiler's function names cannot be read to check the last case";
    std::string_view spelled = name.substr(at + marker.size());
    spelled = spelled.substr(0, spelled.find_first_of(";]"));
    const std::size_t close = spelled.rfind(')');
    if (close == std::string_view::npos) return true;
    std::string_view number = spelled.substr(close + 1);
    if (number.starts_with('-')) number.remove_prefix(1);
    if (number.empty()) return true;
    for (const char c : number)
        if (c < '0' || c > '9') return true;
    return false;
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
