/*
 * Maps delivery choices to and from the raw strings "type" and "copy", and picks the final
 * delivery from the route and accessibility trust.
 */
#include "Dictation/DictationDelivery.h"

namespace corvane {

constexpr RawValueTable<DictationDelivery, 2> kDictationDeliveryRawValues({
    {DictationDelivery::type, "type"},
    {DictationDelivery::copy, "copy"},
});

std::string_view toString(DictationDelivery delivery) { return kDictationDeliveryRawValues.toString(delivery); }

template <>
std::optional<DictationDelivery> fromString<DictationDelivery>(std::string_view rawValue) {
    return kDictationDeliveryRawValues.fromString(rawValue);
}

DictationDelivery decideDelivery(DictationRoute route, bool isAccessibilityTrusted) {
    // Either a copy route or missing trust gives copy: route type with trust false still copies.
    return route == DictationRoute::type && isAccessibilityTrusted ? DictationDelivery::type : DictationDelivery::copy;
}

}  // namespace corvane
