/*
 * Maps each intent to and from its raw string, "dictate" or "ask", through one two-entry table so
 * both directions stay in step.
 */
#include "Dictation/DictationIntent.h"

namespace corvane {

constexpr RawValueTable<DictationIntent, 2> kDictationIntentRawValues({
    {DictationIntent::dictate, "dictate"},
    {DictationIntent::ask, "ask"},
});

std::string_view toString(DictationIntent intent) { return kDictationIntentRawValues.toString(intent); }

template <>
std::optional<DictationIntent> fromString<DictationIntent>(std::string_view rawValue) {
    return kDictationIntentRawValues.fromString(rawValue);
}

}  // namespace corvane
