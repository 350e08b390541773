// A failed system call: its errno, what was attempted and on which path, with one readable
// description "<operation> <path>: <reason>".
#pragma once

#include <stdexcept>
#include <string>

namespace corvane {

class SystemError : public std::runtime_error {
public:
    SystemError(int code, std::string operation, std::string path);

    int code;               // the errno value
    std::string operation;  // "open", "rename", "mkdir", ...
    std::string path;       // the path the call was made on; may be empty

    static std::string describe(int code, const std::string& operation, const std::string& path);
    // The system's text for an errno value ("Permission denied"); safe from any thread.
    static std::string reason(int code);
};

[[noreturn]] void throwSystemError(int code, std::string operation, std::string path);

}  // namespace corvane
