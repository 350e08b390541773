// One run of the set-up command's argument handling in the test's process, with what it said.
#pragma once

#include <sstream>
#include <string>
#include <vector>

#include "Setup/SetupCommand.h"

namespace corvane::testsupport {

struct SetupOutcome {
    int status = -1;
    std::string out;
    std::string err;
};

// Runs `corvane-setup <arguments>` with `services`.
inline SetupOutcome runSetup(std::vector<std::string> arguments, const SetupCommand::Services& services) {
    arguments.insert(arguments.begin(), "corvane-setup");
    std::ostringstream out;
    std::ostringstream err;
    SetupOutcome outcome;
    outcome.status = SetupCommand::run(arguments, out, err, services);
    outcome.out = out.str();
    outcome.err = err.str();
    return outcome;
}

}  // namespace corvane::testsupport
