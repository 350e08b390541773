// Version-4 UUIDs: canonical 36-character text, written upper case, read in either case.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace corvane {

struct Uuid {
    std::array<std::uint8_t, 16> bytes{};

    static Uuid random();
    // "8-4-4-4-12" hexadecimal digits with hyphens, either case; anything else gives nothing.
    static std::optional<Uuid> parse(std::string_view text);
    std::string uuidString() const;  // upper case

    bool operator==(const Uuid&) const = default;
    auto operator<=>(const Uuid&) const = default;
};

}  // namespace corvane
