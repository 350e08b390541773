// The hook tool's status-line mode: keeps what the companion wants from Claude Code's
// status-line input (the rate-limit usage and the session's name) and runs the user's previous
// status-line command with the same input, so their own status line keeps working.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "Foundation/Bytes.h"
#include "Foundation/Date.h"
#include "Foundation/ProcessRunner.h"

namespace corvane::StatusLineBridge {

// The longest the previous command may run, in seconds; then its process group is ended.
inline constexpr double chainTimeout = 3;
// Output of the previous command beyond this is dropped, so a runaway command cannot exhaust
// memory within its time.
inline constexpr std::size_t maxChainOutputBytes = 1024 * 1024;

// Caches the usage at `cachePath` and the session name in the file at `namesPath`, then runs the
// command given in base64 (when there is one) through "/bin/sh -c" with `input` on its standard
// input and returns its standard output unchanged. Never fails: every problem gives no bytes
// (or leaves a cache as it was).
Bytes process(const Bytes& input, const std::string& cachePath, const std::string& namesPath,
              const std::optional<std::string>& chainCommandB64, const Clock& clock,
              const ProcessRunner& runner = ProcessRunner::system());

}  // namespace corvane::StatusLineBridge
