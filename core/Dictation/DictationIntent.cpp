#include "Dictation/DictationIntent.h"

namespace corvane {

std::string_view toString(DictationIntent intent) {
    switch (intent) {
        case DictationIntent::dictate: return "dictate";
        case DictationIntent::ask: return "ask";
    }
    return "dictate";
}

template <>
std::optional<DictationIntent> fromString<DictationIntent>(std::string_view rawValue) {
    for (const DictationIntent intent : {DictationIntent::dictate, DictationIntent::ask}) {
        if (toString(intent) == rawValue) return intent;
    }
    return std::nullopt;
}

}  // namespace corvane
