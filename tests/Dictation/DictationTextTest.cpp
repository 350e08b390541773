/*
 * Tests prepared, which turns each run of white space into one space, trims the ends, replaces
 * invalid UTF-8 with U+FFFD and returns nullopt when nothing is left. Also tests chunked, which
 * splits text into pieces measured in UTF-16 units. Each chunked row also joins the chunks back
 * and compares them with the input, so no bytes may be lost or added.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "Dictation/DictationText.h"

namespace corvane::DictationText {
namespace {

const std::string kEmoji = "\U0001F600";  // outside the basic plane: 2 UTF-16 units

TEST(DictationText, Prepared) {
    const struct {
        std::string in;
        std::optional<std::string> out;
    } cases[] = {
        {"  \t\nhello \t\r\n  world \n\t ", "hello world"},
        {"one\u00A0two\u0085three\vfour\ffive", "one two three four five"},
        {"", std::nullopt},
        {" \t\r\n\u3000\u0085", std::nullopt},
        // U+2028 and U+2029 are not in the set: they stay, and a text of them is not empty.
        {"a\u2028b", "a\u2028b"},
        {"\u2029", "\u2029"},
        {"\xFF word", "\uFFFD word"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in);
        // The second row shows that no-break space, next-line, vertical tab and form feed each
        // count as white space.
        EXPECT_EQ(prepared(c.in), c.out);
    }
}

TEST(DictationText, Chunked) {
    using Chunks = std::vector<std::string>;
    // Limits under 2 are raised to 2, the width of one surrogate pair, so an emoji with limit 1
    // still comes out whole. A letter and an emoji (1 + 2 = 3) fit in 3, but "ab" plus an emoji
    // needs 4, so the emoji starts a new chunk rather than being split. Forty-five x's split as
    // 20, 20, 5.
    const struct {
        const char* name;
        std::string text;
        int limit;
        Chunks chunks;
    } cases[] = {
        {"ten letters by four", "abcdefghij", 4, {"abcd", "efgh", "ij"}},
        {"limit 1 behaves as 2", "abcde", 1, {"ab", "cd", "e"}},
        {"limit 0 behaves as 2", "abcde", 0, {"ab", "cd", "e"}},
        {"negative limit behaves as 2", "abc", -7, {"ab", "c"}},
        {"one emoji with limit 1", kEmoji, 1, {kEmoji}},
        {"letter and emoji fit in 3", "a" + kEmoji, 3, {"a" + kEmoji}},
        {"two letters and emoji do not", "ab" + kEmoji, 3, {"ab", kEmoji}},
        {"empty", "", 4, {}},
        {"default limit",
         std::string(45, 'x'),
         defaultChunkLimit,
         {std::string(20, 'x'), std::string(20, 'x'), std::string(5, 'x')}},
        // Chunks break between scalars: a combining mark can leave its letter.
        {"combining mark split", "ae\u0301", 2, {"ae", "\u0301"}},
        {"non-Latin in the basic plane", "\u4F60\u597D\u4E16\u754C", 3, {"\u4F60\u597D\u4E16", "\u754C"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Chunks chunks = chunked(c.text, c.limit);
        // Each of the four basic-plane ideographs is one unit, so a limit of 3 gives three and
        // then one.
        EXPECT_EQ(chunks, c.chunks);
        std::string joined;
        for (const auto& chunk : chunks) joined += chunk;
        EXPECT_EQ(joined, c.text);
    }
}

TEST(DictationText, ChunkedInvalidUtf8ReadsAsReplacement) {
    // The invalid byte becomes U+FFFD, so the chunk no longer matches the input bytes, and this
    // case is kept out of the round-trip table.
    EXPECT_EQ(chunked("a\xFF", 20), (std::vector<std::string>{"a\uFFFD"}));
}

}  // namespace
}  // namespace corvane::DictationText
