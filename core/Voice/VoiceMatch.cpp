#include "Voice/VoiceMatch.h"

#include <algorithm>
#include <array>
#include <limits>
#include <unordered_map>
#include <utility>

#include "Foundation/Text.h"

namespace corvane::VoiceMatch {

namespace {

// ASCII bytes: the folded letter or digit, or 0 for a separator.
const std::array<char, 128>& asciiFolds() {
    static const std::array<char, 128> table = [] {
        std::array<char, 128> folds{};
        for (char c = '0'; c <= '9'; ++c) folds[static_cast<std::size_t>(c)] = c;
        for (char c = 'a'; c <= 'z'; ++c) folds[static_cast<std::size_t>(c)] = c;
        for (char c = 'A'; c <= 'Z'; ++c) folds[static_cast<std::size_t>(c)] = static_cast<char>(c - 'A' + 'a');
        return folds;
    }();
    return table;
}

// Builds the folded text in place: kept bytes, with one space wherever anything else stood
// between them. The buffer starts as large as the input, which an ASCII byte never outgrows (a
// space is written only in place of a separator already read); other pieces make room first.
class FoldedWriter {
public:
    explicit FoldedWriter(std::size_t inputSize) : out_(inputSize + 1, '\0') {}

    void keep(char byte) {
        if (pendingSpace_) out_[length_++] = ' ';
        pendingSpace_ = false;
        out_[length_++] = byte;
    }
    void separate() { pendingSpace_ = length_ != 0; }
    // ASCII bytes, each folded through the table.
    void keepAscii(std::string_view run) {
        const std::array<char, 128>& folds = asciiFolds();
        char* out = out_.data();
        std::size_t length = length_;
        bool pendingSpace = pendingSpace_;
        for (char byte : run) {
            const char folded = folds[static_cast<unsigned char>(byte)];
            if (folded != 0) {
                if (pendingSpace) out[length++] = ' ';
                pendingSpace = false;
                out[length++] = folded;
            } else {
                pendingSpace = length != 0;
            }
        }
        length_ = length;
        pendingSpace_ = pendingSpace;
    }
    // Bytes where a space stands for a separator; `inputLeft` is what the text has after them.
    void keepOrSeparate(std::string_view bytes, std::size_t inputLeft) {
        const std::size_t needed = length_ + 2 * bytes.size() + inputLeft + 1;
        if (out_.size() < needed) out_.resize(std::max(needed, 2 * out_.size()));
        for (char byte : bytes) {
            if (byte == ' ') {
                separate();
            } else {
                keep(byte);
            }
        }
    }

    std::string take() {
        out_.resize(length_);
        return std::move(out_);
    }

private:
    std::string out_;
    std::size_t length_ = 0;
    bool pendingSpace_ = false;
};

// The folded scalars of a text, each kept or turned into a space.
std::string foldedThroughTextLayer(std::string_view text) {
    std::string out;
    for (char32_t scalar : Text::scalars(Text::folded(text))) {
        if (Text::isLetterOrNumber(scalar)) {
            Text::appendScalar(out, scalar);
        } else {
            out.push_back(' ');
        }
    }
    return out;
}

// The scalars U+0080 to U+052F (Latin, IPA, the combining diacritics, Greek and Cyrillic) fold
// one by one exactly as they fold inside any text made of them and ASCII: case folding is
// context-free, every combining mark among them with a combining class is a nonspacing mark
// (dropped), and nothing they fold to can be the second character of a composition. So each
// scalar's fold is worked out once.
constexpr char32_t kTableEnd = 0x530;

const std::array<std::string, kTableEnd>& tableFolds() {
    static const std::array<std::string, kTableEnd> table = [] {
        std::array<std::string, kTableEnd> folds;
        for (char32_t scalar = 0x80; scalar < kTableEnd; ++scalar) {
            std::string text;
            Text::appendScalar(text, scalar);
            folds[scalar] = foldedThroughTextLayer(text);
        }
        return folds;
    }();
    return table;
}

// The scalar of a two-byte UTF-8 sequence at `index` when it lies in the table; 0 otherwise.
char32_t tableScalarAt(std::string_view text, std::size_t index) {
    if (index + 1 >= text.size()) return 0;
    const auto lead = static_cast<unsigned char>(text[index]);
    const auto next = static_cast<unsigned char>(text[index + 1]);
    if (lead < 0xC2 || lead > 0xDF || (next & 0xC0) != 0x80) return 0;
    const char32_t scalar = (static_cast<char32_t>(lead & 0x1F) << 6) | (next & 0x3F);
    return scalar < kTableEnd ? scalar : 0;
}

// True when the run is made only of scalars of the table.
bool isTableRun(std::string_view run) {
    for (std::size_t i = 0; i < run.size(); i += 2) {
        if (tableScalarAt(run, i) == 0) return false;
    }
    return true;
}

const std::unordered_map<std::string_view, std::int64_t>& ordinalWords() {
    static const std::unordered_map<std::string_view, std::int64_t> table{
        {"first", 1},   {"primero", 1}, {"primera", 1}, {"second", 2}, {"segundo", 2}, {"segunda", 2}, {"third", 3},
        {"tercero", 3}, {"tercera", 3}, {"tercer", 3},  {"fourth", 4}, {"cuarto", 4},  {"cuarta", 4},  {"fifth", 5},
        {"quinto", 5},  {"quinta", 5},  {"sixth", 6},   {"sexto", 6},  {"sexta", 6},   {"seventh", 7}, {"septimo", 7},
        {"septima", 7}, {"eighth", 8},  {"octavo", 8},  {"octava", 8}, {"ninth", 9},   {"noveno", 9},  {"novena", 9},
        {"tenth", 10},  {"decimo", 10}, {"decima", 10},
    };
    return table;
}

// The number of scalars of valid UTF-8.
std::size_t scalarCount(std::string_view valid) {
    std::size_t count = 0;
    for (char c : valid) {
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++count;
    }
    return count;
}

}  // namespace

std::string fold(std::string_view text) {
    // Most spoken text and most names are ASCII, which folds byte by byte, and most of the rest
    // is Latin, Greek or Cyrillic, which folds scalar by scalar from a table. Any other run goes
    // through the text layer whole, together with the ASCII character before it, since marks
    // that follow may belong to it; an ASCII character never takes part in a composition as its
    // second character, is never reordered and folds without context, so such a run folds as it
    // would inside the whole text.
    FoldedWriter writer(text.size());
    std::size_t index = 0;
    while (index < text.size()) {
        std::size_t runEnd = index;
        while (runEnd < text.size() && Text::isAscii(text[runEnd])) ++runEnd;
        std::size_t otherEnd = runEnd;
        while (otherEnd < text.size() && !Text::isAscii(text[otherEnd])) ++otherEnd;
        const std::string_view other = text.substr(runEnd, otherEnd - runEnd);
        const bool fromTable = isTableRun(other);
        const std::size_t plainEnd = !fromTable && runEnd > index ? runEnd - 1 : runEnd;
        writer.keepAscii(text.substr(index, plainEnd - index));
        const std::size_t inputLeft = text.size() - otherEnd;
        if (fromTable) {
            for (std::size_t i = 0; i < other.size(); i += 2) {
                writer.keepOrSeparate(tableFolds()[tableScalarAt(other, i)], inputLeft + other.size() - i);
            }
        } else {
            writer.keepOrSeparate(foldedThroughTextLayer(text.substr(plainEnd, otherEnd - plainEnd)), inputLeft);
        }
        index = otherEnd;
    }
    return writer.take();
}

std::vector<std::string> words(std::string_view foldedText) {
    std::vector<std::string> out;
    std::size_t start = 0;
    while (start < foldedText.size()) {
        std::size_t space = foldedText.find(' ', start);
        if (space == std::string_view::npos) space = foldedText.size();
        if (space > start) out.emplace_back(foldedText.substr(start, space - start));
        start = space + 1;
    }
    return out;
}

std::vector<std::size_t> matchingPositions(std::string_view q,
                                           const std::vector<std::vector<std::string>>& foldedNames) {
    if (q.empty()) return {};
    const std::size_t queryScalars = scalarCount(q);
    using Test = bool (*)(std::string_view name, std::string_view q, std::size_t queryScalars);
    const std::array<Test, 3> passes{
        [](std::string_view name, std::string_view q, std::size_t) { return name == q; },
        [](std::string_view name, std::string_view q, std::size_t) {
            return !name.empty() && (name.starts_with(q) || q.starts_with(name));
        },
        [](std::string_view name, std::string_view q, std::size_t queryScalars) {
            if (name.find(q) != std::string_view::npos) return true;
            // A name longer than the query cannot lie inside it; only count what might.
            return name.size() <= q.size() && queryScalars >= 4 && scalarCount(name) >= 4 &&
                   q.find(name) != std::string_view::npos;
        },
    };
    for (Test pass : passes) {
        std::vector<std::size_t> kept;
        for (std::size_t position = 0; position < foldedNames.size(); ++position) {
            for (const std::string& name : foldedNames[position]) {
                if (pass(name, q, queryScalars)) {
                    kept.push_back(position);
                    break;
                }
            }
        }
        if (!kept.empty()) return kept;
    }
    return {};
}

std::optional<std::int64_t> asciiNumber(std::string_view digits) {
    if (digits.empty()) return std::nullopt;
    std::int64_t value = 0;
    for (char c : digits) {
        if (!Text::isAsciiDigit(c)) return std::nullopt;
        const std::int64_t digit = c - '0';
        if (value > (std::numeric_limits<std::int64_t>::max() - digit) / 10) return std::nullopt;
        value = value * 10 + digit;
    }
    return value;
}

std::optional<std::int64_t> ordinal(std::string_view text) {
    const std::string folded = fold(text);
    for (const std::string& word : words(folded)) {
        if (auto found = ordinalWords().find(word); found != ordinalWords().end()) return found->second;
        // The run of number characters at the start of the word, and what follows it.
        const std::u32string scalars = Text::scalars(word);
        std::size_t run = 0;
        while (run < scalars.size() && Text::isNumber(scalars[run])) ++run;
        if (run == 0) continue;
        const std::size_t rest = scalars.size() - run;
        if (rest != 0 && rest != 2) continue;
        // The run is read only when it is made of ASCII digits, which are one byte each.
        if (const auto value = asciiNumber(std::string_view(word).substr(0, run)); value && *value >= 1) return value;
    }
    return std::nullopt;
}

}  // namespace corvane::VoiceMatch
