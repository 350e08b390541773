#include "Dictation/DictationDelivery.h"

namespace corvane {

std::string_view toString(DictationDelivery delivery) {
    switch (delivery) {
        case DictationDelivery::type: return "type";
        case DictationDelivery::copy: return "copy";
    }
    return "copy";
}

template <>
std::optional<DictationDelivery> fromString<DictationDelivery>(std::string_view rawValue) {
    for (const DictationDelivery delivery : {DictationDelivery::type, DictationDelivery::copy}) {
        if (toString(delivery) == rawValue) return delivery;
    }
    return std::nullopt;
}

DictationDelivery decideDelivery(DictationRoute route, bool isAccessibilityTrusted) {
    return route == DictationRoute::type && isAccessibilityTrusted ? DictationDelivery::type : DictationDelivery::copy;
}

}  // namespace corvane
