// An awk program read as awk reads it (strings, regular expressions told from division as
// awk's grammar tells them, statements and their print redirections) to tell whether it only
// reads: no output redirection of print or printf, no pipe to or from a command, no system(),
// no gawk directive or indirect call ("@").
#pragma once

#include <string_view>

namespace corvane::AwkProgram {

// True when the program surely writes no file and runs no command; false when it may, or when
// it cannot be read for sure.
bool onlyReads(std::string_view program);

}  // namespace corvane::AwkProgram
