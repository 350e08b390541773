// Hashes of values made of several parts: the parts' own hashes folded into one.
#pragma once

#include <cstddef>

namespace corvane::Hashing {

// `seed` with `value` folded in (the mixing step of boost::hash_combine with the 64-bit golden
// ratio), so that equal parts in another order give another hash.
constexpr std::size_t combined(std::size_t seed, std::size_t value) {
    return seed ^ (value + 0x9E3779B97F4A7C15ULL + (seed << 6) + (seed >> 2));
}

}  // namespace corvane::Hashing
