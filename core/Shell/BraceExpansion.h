// Brace expansion as bash and zsh do it before any other expansion: "a{b,c}d" is "abd acd",
// "{1..3}" is "1 2 3", "{a..e..2}" is "a c e"; a brace with neither a "," nor a range inside
// stays as written, and so does a quoted or escaped brace, comma or dot.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace corvane::BraceExpansion {

// A word's text, and for each of its bytes whether the shell may read it as brace syntax
// ('b': written unquoted; any other byte: quoted, escaped or the value of an expansion).
struct MarkedText {
    std::string text;
    std::string marks;

    bool operator==(const MarkedText&) const = default;
};

struct Expansion {
    std::vector<std::string> words;  // in order; or one pattern, each brace written "*" (`many`)
    bool many = false;               // more than the most asked for

    bool operator==(const Expansion&) const = default;
};

// The words the text's brace expansion makes, at most `most` of them: beyond, one pattern
// instead. Nothing when the text holds no brace expansion.
std::optional<Expansion> expand(const MarkedText& text, std::size_t most);

}  // namespace corvane::BraceExpansion
