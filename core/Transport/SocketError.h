// The bridge transport's failures: a socket call that failed (with its errno), or a socket path
// that does not fit the socket address.
#pragma once

#include <cstddef>
#include <exception>
#include <string>
#include <variant>

namespace corvane {

class SocketError : public std::exception {
public:
    struct Create {
        int code;  // errno of socket()
        bool operator==(const Create&) const = default;
    };
    struct Bind {
        int code;
        bool operator==(const Bind&) const = default;
    };
    struct Listen {
        int code;
        bool operator==(const Listen&) const = default;
    };
    struct Connect {
        int code;
        bool operator==(const Connect&) const = default;
    };
    struct PathTooLong {
        std::size_t length;    // the path's UTF-8 byte count
        std::size_t capacity;  // the bytes an address holds, terminating zero included
        bool operator==(const PathTooLong&) const = default;
    };
    using Case = std::variant<Create, Bind, Listen, Connect, PathTooLong>;

    SocketError(Case value);  // NOLINT(google-explicit-constructor): a case is an error

    const Case& value() const { return value_; }
    // One line, e.g. "Could not connect to the bridge socket: No such file or directory".
    const std::string& description() const { return description_; }
    const char* what() const noexcept override { return description_.c_str(); }

    bool operator==(const SocketError& other) const { return value_ == other.value_; }

private:
    Case value_;
    std::string description_;
};

}  // namespace corvane
