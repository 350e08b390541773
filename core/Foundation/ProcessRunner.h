// Runs one child process to completion or to a deadline: feeds its standard input, collects its
// standard output, and on time-out ends its whole process group, so nothing it started can hang
// the caller.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "Foundation/Bytes.h"

namespace corvane {

struct ProcessRequest {
    std::string executable;              // a path; no search of PATH
    std::vector<std::string> arguments;  // after the program name (the child's argv[0] is `executable`)
    // "NAME=value" entries; nullopt inherits the caller's environment.
    std::optional<std::vector<std::string>> environment;
    Bytes standardInput;
    double timeoutSeconds = 0;
    // Time between SIGTERM and SIGKILL to the group once the deadline has passed.
    double killGraceSeconds = 0.5;
    // Output beyond this is read and dropped, so the child never blocks on a full pipe.
    std::optional<std::size_t> maxOutputBytes;

    bool operator==(const ProcessRequest&) const = default;
};

struct ProcessResult {
    bool started = false;                  // false: the child could not be made; nothing else is set
    std::optional<int> exitStatus;         // when the child exited
    std::optional<int> terminatingSignal;  // when a signal ended the child
    bool timedOut = false;                 // the deadline passed and the group was told to end
    Bytes standardOutput;                  // what was read before the end (or the deadline)

    bool operator==(const ProcessResult&) const = default;
};

class ProcessRunner {
public:
    virtual ~ProcessRunner() = default;
    // Blocks until the child has exited and its output has ended, or until the deadline plus the
    // kill grace. Never throws for a child that cannot be started: `started` is false instead.
    virtual ProcessResult run(const ProcessRequest& request) const = 0;

    // The real runner.
    static const ProcessRunner& system();
};

// posix_spawn in a new process group; standard error goes to the null device and no other
// descriptor of the caller reaches the child, whose signals start at their default actions.
// SIGPIPE from writing to a child that stopped reading is kept from the calling thread.
class SpawnProcessRunner final : public ProcessRunner {
public:
    ProcessResult run(const ProcessRequest& request) const override;
};

}  // namespace corvane
