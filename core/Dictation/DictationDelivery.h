// The final choice for a dictation's text: typed only when the route says type and the
// application is trusted for accessibility; copied otherwise.
#pragma once

#include <optional>
#include <string_view>

#include "Dictation/DictationRoute.h"
#include "Foundation/RawValue.h"

namespace corvane {

enum class DictationDelivery { type, copy };

std::string_view toString(DictationDelivery delivery);
template <>
std::optional<DictationDelivery> fromString<DictationDelivery>(std::string_view rawValue);

DictationDelivery decideDelivery(DictationRoute route, bool isAccessibilityTrusted);

}  // namespace corvane
