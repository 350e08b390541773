// corvane-setup: stages the hook relay tool and writes, reports and removes the managed hook
// entries of a coding agent, or writes the starter permission policy.
#include <csignal>
#include <exception>
#include <iostream>
#include <string>
#include <vector>

#include "Setup/SetupCommand.h"

int main(int argc, char** argv) {
    std::signal(SIGPIPE, SIG_IGN);
    const std::vector<std::string> arguments(argv, argv + argc);
    int status = 1;
    try {
        status = corvane::SetupCommand::run(arguments, std::cout, std::cerr, corvane::SetupCommand::Services::system());
    } catch (const std::exception& error) {
        // Whatever slipped through is still one line and a failing status, never an abort.
        std::cout.flush();
        std::cerr << "corvane-setup: " << error.what() << '\n';
    }
    std::cout.flush();
    return std::cout.good() ? status : 1;
}
