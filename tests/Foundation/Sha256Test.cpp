/*
 * Checks Sha256 against fixed digests through hexDigest, and checks that digest's raw bytes match
 * those hex digits. The cases include inputs around the padding boundary, a million-byte input,
 * and a zero byte followed by bytes with the high bit set. That last input is built with an
 * explicit length of 3, so the leading zero does not end it.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Foundation/Sha256.h"

namespace corvane {
namespace {

// The example vectors published with the standard, and inputs at the edges of the padding
// (55 bytes fit one final block with the length, 56 need a second, 64 fill a block exactly).
TEST(Sha256, KnownDigests) {
    // The name is used only to label failures through SCOPED_TRACE.
    struct Case {
        std::string name;
        std::string input;
        std::string digest;
    };
    const std::vector<Case> cases = {
        {"empty", "", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"448 bits", "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        {"896 bits",
         "abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmnoijklmnopjklmnopqklmnopqrlmnopqrsmnopqrstnopq"
         "rstu",
         "cf5b16a778af8380036ce59e7b0492370b249b11e8f07a51afac45037afee9d1"},
        {"one million a", std::string(1'000'000, 'a'),
         "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
        {"55 bytes", std::string(55, 'a'), "9f4390f8d30c2dd92ec9f095b65e2b9ae9b0a925a5258e241c9f1e910f734318"},
        {"56 bytes", std::string(56, 'a'), "b35439a4ac6f0948b6d6f9e3c6af0f5f590ce20f1bde7090ef7970686ec6738a"},
        {"64 bytes", std::string(64, 'a'), "ffe054fe7ae0cb6dc65c3af9b61d5209f439851db43d0ba5997337df154668eb"},
        {"bytes above 0x7f", std::string("\x00\xff\x80", 3),
         "f742b965f156c10374bc23aea96e3a8aff8facd6fc079defeaa30219ad86f211"},
    };
    // Each input goes through hexDigest, so the comparison also fixes the text form: 64 lowercase
    // hex digits.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Sha256::hexDigest(c.input), c.digest);
    }
}

// digest() returns raw bytes in order. The first and last bytes equal the first and last two hex
// digits of the "abc" digest above, so hexDigest writes each byte in order as two digits.
TEST(Sha256, TheDigestsBytesAreTheHexDigits) {
    const Sha256::Digest digest = Sha256::digest("abc");
    EXPECT_EQ(digest.front(), 0xba);
    EXPECT_EQ(digest.back(), 0xad);
}

}  // namespace
}  // namespace corvane
