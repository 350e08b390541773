// A sed script read as GNU sed parses it (addresses, commands, ";" and line breaks, "{ }", the
// s command's delimiters and flags, text and file names to the end of the line), to tell
// whether it only reads: no "w" or "W" command, no "e" command, no "w" or "e" flag of "s".
#pragma once

#include <string_view>

namespace corvane::SedScript {

// True when the script surely writes no file and runs no command; false when it may, or when
// it cannot be read.
bool onlyReads(std::string_view script);

}  // namespace corvane::SedScript
