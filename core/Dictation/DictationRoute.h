// Where a finished dictation goes: typed into the focused element when there is something
// editable to type into (or when the focus could not be read), else copied for the user to
// paste.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "Dictation/FocusTarget.h"
#include "Foundation/RawValue.h"

namespace corvane {

enum class DictationRoute { type, copy };

std::string_view toString(DictationRoute route);
template <>
std::optional<DictationRoute> fromString<DictationRoute>(std::string_view rawValue);

namespace DictationRouteProbeCase {
// A focused element was read.
struct Focused {
    FocusTarget::Snapshot snapshot{};
    bool operator==(const Focused&) const = default;
};
// No element has focus.
struct NothingFocused {
    bool operator==(const NothingFocused&) const = default;
};
// Reading the focus failed.
struct Unknown {
    bool operator==(const Unknown&) const = default;
};
}  // namespace DictationRouteProbeCase

// What probing the focus found.
struct DictationRouteProbe {
    using Focused = DictationRouteProbeCase::Focused;
    using NothingFocused = DictationRouteProbeCase::NothingFocused;
    using Unknown = DictationRouteProbeCase::Unknown;
    using Value = std::variant<Focused, NothingFocused, Unknown>;

    Value value = Unknown{};

    bool operator==(const DictationRouteProbe&) const = default;

    // One diagnostic line, such as
    // "focused(AXTextArea editable=– settable=true range=true enabled=true)".
    std::string shortDescription() const;
};

// `type` for an unknown focus or a focused element that contains an editable target within
// `FocusTarget::maximumDepth`; `copy` otherwise.
DictationRoute decideRoute(const DictationRouteProbe& probe);

}  // namespace corvane
