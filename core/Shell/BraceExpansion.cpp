#include "Shell/BraceExpansion.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

#include "Foundation/TextUtf8.h"

namespace corvane::BraceExpansion {

namespace {

constexpr std::size_t npos = std::string::npos;
constexpr char kSyntax = 'b';

bool isSyntax(const MarkedText& t, std::size_t i, char c) { return t.text[i] == c && t.marks[i] == kSyntax; }

MarkedText slice(const MarkedText& t, std::size_t from, std::size_t to) {
    return MarkedText{t.text.substr(from, to - from), t.marks.substr(from, to - from)};
}

bool isInteger(std::string_view s) {
    if (!s.empty() && (s.front() == '-' || s.front() == '+')) s.remove_prefix(1);
    return !s.empty() && s.size() <= 18 &&
           std::all_of(s.begin(), s.end(), [](char c) { return Text::isAsciiDigit(c); });
}

bool zeroPadded(std::string_view s) {
    if (!s.empty() && (s.front() == '-' || s.front() == '+')) s.remove_prefix(1);
    return s.size() > 1 && s.front() == '0';
}

// A range "x..y" or "x..y..step" of integers or of single letters, all of it unquoted: how
// many words it makes and the words themselves when they are at most `most`. Nothing when the
// text is no range.
struct Range {
    std::uint64_t count = 0;
    std::vector<std::string> words;
};
std::optional<Range> rangeOf(const MarkedText& inside, std::size_t most) {
    if (std::any_of(inside.marks.begin(), inside.marks.end(), [](char m) { return m != kSyntax; })) return std::nullopt;
    const std::string& s = inside.text;
    const std::size_t dots = s.find("..");
    if (dots == npos || dots == 0) return std::nullopt;
    const std::string first = s.substr(0, dots);
    std::string last = s.substr(dots + 2);
    std::string step = "1";
    if (const std::size_t more = last.find(".."); more != npos) {
        step = last.substr(more + 2);
        last.resize(more);
        if (!isInteger(step)) return std::nullopt;
    }
    const long long by = std::llabs(std::atoll(step.c_str()));
    const std::uint64_t stride = by == 0 ? 1 : static_cast<std::uint64_t>(by);
    Range range;
    if (isInteger(first) && isInteger(last)) {
        const long long from = std::atoll(first.c_str());
        const long long to = std::atoll(last.c_str());
        const std::uint64_t span = from <= to ? static_cast<std::uint64_t>(to) - static_cast<std::uint64_t>(from)
                                              : static_cast<std::uint64_t>(from) - static_cast<std::uint64_t>(to);
        range.count = span / stride + 1;
        if (range.count > most) return range;
        const std::size_t width = zeroPadded(first) || zeroPadded(last) ? std::max(first.size(), last.size()) : 0;
        for (std::uint64_t k = 0; k < range.count; ++k) {
            const long long value =
                from <= to ? from + static_cast<long long>(k * stride) : from - static_cast<long long>(k * stride);
            std::string digits = std::to_string(std::llabs(value));
            const std::size_t sign = value < 0 ? 1 : 0;
            if (digits.size() + sign < width) digits.insert(0, width - digits.size() - sign, '0');
            range.words.push_back((value < 0 ? "-" : "") + digits);
        }
        return range;
    }
    if (first.size() == 1 && last.size() == 1 && Text::isAsciiLetter(first[0]) && Text::isAsciiLetter(last[0])) {
        const int from = static_cast<unsigned char>(first[0]);
        const int to = static_cast<unsigned char>(last[0]);
        range.count = static_cast<std::uint64_t>(std::abs(to - from)) / stride + 1;
        for (std::uint64_t k = 0; k < range.count; ++k) {
            const int offset = static_cast<int>(k * stride);
            range.words.emplace_back(1, static_cast<char>(from <= to ? from + offset : from - offset));
        }
        return range;
    }
    return std::nullopt;
}

// The first brace of the text that expands: where it opens and closes, and the commas between
// outside nested braces. Found in one pass, each "{" matched on a stack.
struct Group {
    std::size_t open = npos;
    std::size_t close = npos;
    std::vector<std::size_t> commas;
};
std::optional<Group> firstGroup(const MarkedText& t, std::size_t most) {
    // The longest range there is: two numbers of 18 digits and a step, with their signs.
    constexpr std::size_t kLongestRange = 64;
    std::vector<Group> open;
    std::optional<Group> first;
    for (std::size_t i = 0; i < t.text.size(); ++i) {
        if (isSyntax(t, i, '{')) {
            // "${" is a parameter's, not a brace expansion.
            if (!(i > 0 && t.text[i - 1] == '$' && t.marks[i - 1] == kSyntax)) open.push_back(Group{i, npos, {}});
        } else if (isSyntax(t, i, ',') && !open.empty()) {
            open.back().commas.push_back(i);
        } else if (isSyntax(t, i, '}') && !open.empty()) {
            Group group = std::move(open.back());
            open.pop_back();
            group.close = i;
            const bool expands = !group.commas.empty() || (i - group.open <= kLongestRange &&
                                                           rangeOf(slice(t, group.open + 1, i), most).has_value());
            if (expands && (!first || group.open < first->open)) first = std::move(group);
        }
    }
    return first;
}

// The text with every brace that expands written "*".
std::string asPattern(const MarkedText& t, std::size_t most) {
    const std::optional<Group> group = firstGroup(t, most);
    if (!group) return t.text;
    return t.text.substr(0, group->open) + "*" + asPattern(slice(t, group->close + 1, t.text.size()), most);
}

// The words of the text, or nothing when they would be more than `most`.
std::optional<std::vector<std::string>> wordsOf(const MarkedText& t, std::size_t most) {
    const std::optional<Group> group = firstGroup(t, most);
    if (!group) return std::vector<std::string>{t.text};
    std::vector<std::string> alternatives;
    const MarkedText inside = slice(t, group->open + 1, group->close);
    if (group->commas.empty()) {
        std::optional<Range> range = rangeOf(inside, most);
        if (!range || range->count > most) return std::nullopt;
        alternatives = std::move(range->words);
    } else {
        std::size_t from = group->open + 1;
        std::vector<std::size_t> ends = group->commas;
        ends.push_back(group->close);
        for (const std::size_t end : ends) {
            const std::optional<std::vector<std::string>> words = wordsOf(slice(t, from, end), most);
            if (!words || alternatives.size() + words->size() > most) return std::nullopt;
            alternatives.insert(alternatives.end(), words->begin(), words->end());
            from = end + 1;
        }
    }
    const std::optional<std::vector<std::string>> after = wordsOf(slice(t, group->close + 1, t.text.size()), most);
    if (!after || alternatives.size() * after->size() > most) return std::nullopt;
    const std::string before = t.text.substr(0, group->open);
    std::vector<std::string> words;
    for (const std::string& alternative : alternatives) {
        for (const std::string& rest : *after) words.push_back(before + alternative + rest);
    }
    return words;
}

}  // namespace

std::optional<Expansion> expand(const MarkedText& text, std::size_t most) {
    if (!firstGroup(text, most)) return std::nullopt;
    if (std::optional<std::vector<std::string>> words = wordsOf(text, most)) return Expansion{std::move(*words), false};
    return Expansion{{asPattern(text, most)}, true};
}

}  // namespace corvane::BraceExpansion
