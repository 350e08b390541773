#include "Dictation/DictationTranscript.h"

#include <algorithm>

#include "Foundation/Text.h"

namespace corvane {

namespace {

// Whether `second` attaches to the text before it without a space.
bool attachesDirectly(std::string_view second) {
    // The first scalar lies within the first four bytes.
    const std::u32string head = Text::scalars(second.substr(0, std::min<std::size_t>(second.size(), 4)));
    if (head.empty()) return false;
    const char32_t first = head.front();
    return Text::isPunctuation(first) || Text::isMathSymbol(first) || first == U'\'' || first == U'\u2019';
}

}  // namespace

std::string DictationTranscript::joined(std::string_view first, std::string_view second) {
    if (first.empty()) return std::string(second);
    if (second.empty()) return std::string(first);
    std::string out;
    out.reserve(first.size() + second.size() + 1);
    out.append(first);
    if (!attachesDirectly(second)) out.push_back(' ');
    out.append(second);
    return out;
}

void DictationTranscript::apply(std::string_view text, bool isFinal) {
    std::string trimmed = Text::trimBlanksAndNewlines(text);
    if (!isFinal) {
        partial = std::move(trimmed);
        return;
    }
    // Appended in place (the same result as `joined`), so that a long dictation costs time in
    // proportion to its length.
    if (!trimmed.empty()) {
        if (!finalized.empty() && !attachesDirectly(trimmed)) finalized.push_back(' ');
        finalized.append(trimmed);
    }
    partial.clear();
}

void DictationTranscript::reset() {
    finalized.clear();
    partial.clear();
}

}  // namespace corvane
