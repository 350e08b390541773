// Builders for process records and sweeps shared by the sweep and attribution tests.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "System/ProcessGroup.h"
#include "System/ProcessRecord.h"

namespace corvane::testsupport {

// The bundle path is always "/Applications/<name>.app", so two app() groups with one name compare
// equal, since bundle paths are ignored.
inline ProcessGroup app(const std::string& name) {
    return ProcessGroup{ProcessGroup::Kind::app, name, "/Applications/" + name + ".app"};
}

// A program group carries no bundle path.
inline ProcessGroup tool(const std::string& name) {
    return ProcessGroup{ProcessGroup::Kind::program, name, std::nullopt};
}

// Wraps a ProcessCPU into a Reading. Only the first argument is usually given; the rest default to
// zero or nullopt.
inline ProcessRecord::Reading read(double own, double reaped = 0, std::optional<double> reapedAtEnd = std::nullopt,
                                   double startedAt = 0) {
    return ProcessCPU(own, reaped, reapedAtEnd, startedAt);
}

// The identity is the pid plus the start value, which defaults to 1 so it matches the sweep tests'
// id(pid). folded sets the record's starting foldedIntoParent.
inline ProcessRecord record(std::int32_t pid, std::int32_t parent, std::optional<ProcessGroup> group,
                            ProcessRecord::Reading reading, std::uint64_t started = 1, bool folded = false) {
    return ProcessRecord{{pid, started}, parent, std::move(group), std::move(reading), folded};
}

}  // namespace corvane::testsupport
