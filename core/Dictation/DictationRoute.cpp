#include "Dictation/DictationRoute.h"

#include <array>

#include "Foundation/Overloaded.h"

namespace corvane {

std::string_view toString(DictationRoute route) {
    switch (route) {
        case DictationRoute::type: return "type";
        case DictationRoute::copy: return "copy";
    }
    return "copy";
}

template <>
std::optional<DictationRoute> fromString<DictationRoute>(std::string_view rawValue) {
    for (const DictationRoute route : {DictationRoute::type, DictationRoute::copy}) {
        if (toString(route) == rawValue) return route;
    }
    return std::nullopt;
}

namespace {

std::string_view word(bool value) { return value ? "true" : "false"; }

}  // namespace

std::string DictationRouteProbe::shortDescription() const {
    return std::visit(Overloaded{
                          [](const Focused& focused) {
                              const FocusTarget::Snapshot& s = focused.snapshot;
                              std::string line = "focused(";
                              line += s.role.empty() ? std::string("?") : s.role;
                              line += " editable=";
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
    return std::visit(Overloaded{
                          [](const DictationRouteProbe::Focused& focused) {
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
