/*
 * Maps routes to and from "type" and "copy", renders a probe as a one-line diagnostic, and decides
 * the route: type when the focused element contains an editable target or focus is unknown, copy
 * otherwise.
 */
#include "Dictation/DictationRoute.h"

#include <array>

#include "Foundation/Overloaded.h"

namespace corvane {

constexpr RawValueTable<DictationRoute, 2> kDictationRouteRawValues({
    {DictationRoute::type, "type"},
    {DictationRoute::copy, "copy"},
});

std::string_view toString(DictationRoute route) { return kDictationRouteRawValues.toString(route); }

template <>
std::optional<DictationRoute> fromString<DictationRoute>(std::string_view rawValue) {
    return kDictationRouteRawValues.fromString(rawValue);
}

namespace {

std::string_view word(bool value) { return value ? "true" : "false"; }

}  // namespace

std::string DictationRouteProbe::shortDescription() const {
    return std::visit(Overloaded{
                          [](const Focused& focused) {
                              const FocusTarget::Snapshot& s = focused.snapshot;
                              // For role "field" with editable unset, this builds "focused(field
                              // editable=– settable=true range=true enabled=true)".
                              std::string line = "focused(";
                              // An empty role prints as "?" so the field stays visible in the
                              // line.
                              line += s.role.empty() ? std::string("?") : s.role;
                              line += " editable=";
                              // declaresEditable is optional; an en dash marks that nothing was
                              // declared, which differs from false.
                              line += s.declaresEditable ? word(*s.declaresEditable) : "\u2013";
                              line += " settable=";
                              line += word(s.valueIsSettable);
                              line += " range=";
                              line += word(s.hasSelectedTextRange);
                              line += " enabled=";
                              line += word(s.isEnabled);
                              line += ")";
                              return line;
                          },
                          [](const NothingFocused&) { return std::string("nothingFocused"); },
                          [](const Unknown&) { return std::string("unknown"); },
                      },
                      value);
}

DictationRoute decideRoute(const DictationRouteProbe& probe) {
    // When focus cannot be probed the route is type, and decideDelivery still turns it into copy
    // without accessibility trust; nothing focused always copies.
    return std::visit(Overloaded{
                          [](const DictationRouteProbe::Focused& focused) {
                              // Searches the snapshot with FocusTarget::maximumDepth as the depth
                              // bound; any editable target found there means the text is typed.
                              return FocusTarget::containsEditableTarget(focused.snapshot, FocusTarget::maximumDepth)
                                         ? DictationRoute::type
                                         : DictationRoute::copy;
                          },
                          [](const DictationRouteProbe::NothingFocused&) { return DictationRoute::copy; },
                          [](const DictationRouteProbe::Unknown&) { return DictationRoute::type; },
                      },
                      probe.value);
}

}  // namespace corvane
