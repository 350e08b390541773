// SHA-256 (FIPS 180-4): the digest of a run of bytes, as its 32 bytes or as lowercase
// hexadecimal text, as other programs record it beside what they hashed.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace corvane::Sha256 {

using Digest = std::array<std::uint8_t, 32>;

Digest digest(std::string_view bytes);
// The digest's 64 hexadecimal digits, lower case.
std::string hexDigest(std::string_view bytes);

}  // namespace corvane::Sha256
