/*
 * Builds the bridge socket's default path under the application support folder, and turns a path
 * into a Unix-domain address, refusing any path too long to keep its terminating zero.
 */
#include "Transport/SocketPath.h"

#include <cstring>

#include "Foundation/Locations.h"
#include "Foundation/Path.h"
#include "Transport/SocketError.h"

namespace corvane::SocketPath {

std::string defaultPath(const Environment& environment) {
    return Path::join(Locations::applicationSupportFolder(environment), relativePath);
}

Address address(std::string_view path) {
    static_assert(capacity <= sizeof(sockaddr_un::sun_path));
    if (path.size() >= capacity) throw SocketError(SocketError::PathTooLong{path.size(), capacity});
    Address result;
    result.value.sun_family = AF_UNIX;
    // No zero is copied: the zero-filled value supplies it, since the path is shorter than
    // `capacity`. A 103-byte path fits; one of 104 bytes throws.
    std::memcpy(result.value.sun_path, path.data(), path.size());
    result.length = sizeof(sockaddr_un);
    return result;
}

}  // namespace corvane::SocketPath
