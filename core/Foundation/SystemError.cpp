/*
 * Builds the exception for a failed system call from its errno, the operation and the path,
 * composing the message once at construction from the generic category's text for the code.
 */
#include "Foundation/SystemError.h"

#include <system_error>

namespace corvane {

SystemError::SystemError(int code, std::string operation, std::string path)
    : std::runtime_error(describe(code, operation, path)),
      code(code),
      operation(std::move(operation)),
      path(std::move(path)) {}

std::string SystemError::describe(int code, const std::string& operation, const std::string& path) {
    std::string text = operation;
    // An empty path is left out, giving "<operation>: <reason>".
    if (!path.empty()) text += " " + path;
    text += ": " + reason(code);
    return text;
}

// std::generic_category is safe from any thread, unlike strerror.
std::string SystemError::reason(int code) { return std::generic_category().message(code); }

void throwSystemError(int code, std::string operation, std::string path) {
    throw SystemError(code, std::move(operation), std::move(path));
}

}  // namespace corvane
