// Where the bridge socket lives: "Corvane/bridge.sock" in the user's Application Support
// folder. Unlike the state folder, no Corvane variable moves it, so the hook tool and the
// companion always meet at the same path.
#pragma once

#include <sys/socket.h>
#include <sys/un.h>

#include <cstddef>
#include <string>
#include <string_view>

#include "Foundation/Environment.h"

namespace corvane::SocketPath {

inline constexpr std::string_view relativePath = "Corvane/bridge.sock";

// The bytes a socket address holds for its path, the terminating zero included; a path of
// `capacity` bytes or more is refused with SocketError::PathTooLong.
inline constexpr std::size_t capacity = 104;

// The bridge socket's path for the given environment.
std::string defaultPath(const Environment& environment = Environment::process());

// A Unix-domain address naming a socket file.
struct Address {
    sockaddr_un value{};
    socklen_t length = 0;
};

// The zero-filled address holding the path's bytes and a terminating zero. Throws
// SocketError::PathTooLong when the path has `capacity` bytes or more.
Address address(std::string_view path);

}  // namespace corvane::SocketPath
