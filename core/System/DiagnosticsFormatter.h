// The plain-text diagnostics report the user can copy: a header and one aligned line per fact.
#pragma once

#include <string>
#include <string_view>

#include "System/DiagnosticsReport.h"

namespace corvane::DiagnosticsFormatter {

inline constexpr std::string_view header = "Corvane diagnostics";

// The header, then "  <label padded>  <value>" lines joined with line feeds, no final one.
std::string text(const DiagnosticsReport& report);

}  // namespace corvane::DiagnosticsFormatter
