// Reads git's status in porcelain version 2 with branch headers ("git status --porcelain=v2
// --branch") into a GitStatus.
#pragma once

#include <string_view>

#include "Git/GitStatus.h"

namespace corvane::GitStatusParser {

// Never fails: lines it does not know are skipped, numbers it cannot read count as 0, and a
// later header overwrites what an earlier one set. Lines end at line feeds only.
GitStatus parse(std::string_view output);

}  // namespace corvane::GitStatusParser
