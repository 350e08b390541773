/*
 * Converts bytes to and from standard padded Base64: encode packs each three bytes into 24 bits
 * and writes four 6-bit letters, padding a short tail with "=", while decode reverses this through
 * a table built at compile time and gives nothing for a bad length, letter, padding or leftover
 * bit.
 */
#include "Foundation/Bytes.h"

#include <array>

namespace corvane::Base64 {
namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Every byte outside the alphabet, "=" included, maps to -1, so the decoder rejects it with one
// sign test.
constexpr std::array<std::int16_t, 256> makeDecodeTable() {
    std::array<std::int16_t, 256> table{};
    for (auto& entry : table) entry = -1;
    for (int i = 0; i < 64; ++i) table[static_cast<unsigned char>(kAlphabet[i])] = static_cast<std::int16_t>(i);
    return table;
}
constexpr auto kDecodeTable = makeDecodeTable();

}  // namespace

std::string encode(const std::uint8_t* data, std::size_t size) {
    std::string out;
    // Each started group of three bytes becomes four letters: 4 bytes reserve 8.
    out.reserve((size + 2) / 3 * 4);
    std::size_t i = 0;
    for (; i + 3 <= size; i += 3) {
        const std::uint32_t n = (std::uint32_t{data[i]} << 16) | (std::uint32_t{data[i + 1]} << 8) | data[i + 2];
        out += kAlphabet[(n >> 18) & 63];
        out += kAlphabet[(n >> 12) & 63];
        out += kAlphabet[(n >> 6) & 63];
        out += kAlphabet[n & 63];
    }
    // One leftover byte gives two letters and "==", two give three letters and "=": "M" becomes
    // "TQ==", "Ma" becomes "TWE=".
    const std::size_t rest = size - i;
    if (rest == 1) {
        const std::uint32_t n = std::uint32_t{data[i]} << 16;
        out += kAlphabet[(n >> 18) & 63];
        out += kAlphabet[(n >> 12) & 63];
        out += "==";
    } else if (rest == 2) {
        const std::uint32_t n = (std::uint32_t{data[i]} << 16) | (std::uint32_t{data[i + 1]} << 8);
        out += kAlphabet[(n >> 18) & 63];
        out += kAlphabet[(n >> 12) & 63];
        out += kAlphabet[(n >> 6) & 63];
        out += '=';
    }
    return out;
}

std::optional<Bytes> decode(std::string_view text) {
    // Padding is required, so every valid text has a length that is a multiple of four.
    if (text.size() % 4 != 0) return std::nullopt;
    Bytes out;
    out.reserve(text.size() / 4 * 3);
    for (std::size_t i = 0; i < text.size(); i += 4) {
        const bool last = i + 4 == text.size();
        std::int32_t v[4];
        int padding = 0;
        for (int k = 0; k < 4; ++k) {
            const unsigned char c = static_cast<unsigned char>(text[i + k]);
            // "=" counts only in the third or fourth place of the final group; a letter after it,
            // as in "AB=C", is rejected.
            if (c == '=' && last && k >= 2) {
                v[k] = 0;
                ++padding;
                continue;
            }
            if (padding > 0) return std::nullopt;  // data after padding
            v[k] = kDecodeTable[c];                // -1: a byte outside the alphabet
            if (v[k] < 0) return std::nullopt;
        }
        const std::uint32_t n = (std::uint32_t(v[0]) << 18) | (std::uint32_t(v[1]) << 12) | (std::uint32_t(v[2]) << 6) |
                                std::uint32_t(v[3]);
        // Bits beyond the encoded bytes must be zero, so every byte string has one encoding.
        if (padding == 2 && (n & 0xFFFF) != 0) return std::nullopt;
        // With one "=", three letters carry 18 bits of which 16 are data, so the low 8 bits of n
        // must be zero: "TWF=" is rejected while "TWE=" gives "Ma".
        if (padding == 1 && (n & 0xFF) != 0) return std::nullopt;
        // Bytes come from the top of n down, one fewer for each "=".
        out.push_back(static_cast<std::uint8_t>(n >> 16));
        if (padding < 2) out.push_back(static_cast<std::uint8_t>(n >> 8));
        if (padding < 1) out.push_back(static_cast<std::uint8_t>(n));
    }
    return out;
}

}  // namespace corvane::Base64
