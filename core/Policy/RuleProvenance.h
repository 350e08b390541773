// How often the policy has settled a gate under a rule text, and when the user first chose to
// always allow it, derived from the gate log.
#pragma once

#include <cstddef>
#include <map>
#include <optional>
#include <string>

#include "Foundation/Date.h"

namespace corvane {

struct GateLog;

struct RuleProvenance {
    std::size_t matches = 0;         // automatic decisions under this rule text
    std::optional<Date> authoredAt;  // earliest always-allow of this rule text

    bool operator==(const RuleProvenance&) const = default;

    bool hasNeverMatched() const { return matches == 0; }

    // What a rule text the log does not know gets.
    static const RuleProvenance unrecorded;

    // One entry per rule text that has automatic decisions or an always-allow in the log,
    // keyed by the exact rule text.
    static std::map<std::string, RuleProvenance> index(const GateLog& log);
};

inline const RuleProvenance RuleProvenance::unrecorded{};

}  // namespace corvane
