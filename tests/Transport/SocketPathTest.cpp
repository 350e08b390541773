/*
 * Checks how SocketPath picks the default bridge socket location from an environment map, the
 * longest path it accepts, and how SocketError words its failures. Each case is run under
 * SCOPED_TRACE, so a failure names the environment that caused it.
 */
#include <gtest/gtest.h>

#include "Transport/SocketError.h"
#include "Transport/SocketPath.h"

namespace corvane {
namespace {

TEST(SocketPathTest, TheSocketSitsInTheApplicationSupportFolderWhateverTheStateFolder) {
    struct Case {
        const char* name;
        MapEnvironment environment;
        std::string expected;
    };
    // Only an absolute XDG_DATA_HOME replaces HOME/.local/share; the two state and policy
    // variables never change the result.
    const std::vector<Case> cases = {
        {"home", {{"HOME", "/home/ada"}}, "/home/ada/.local/share/Corvane/bridge.sock"},
        {"data home", {{"HOME", "/home/ada"}, {"XDG_DATA_HOME", "/data"}}, "/data/Corvane/bridge.sock"},
        {"relative data home is ignored",
         {{"HOME", "/home/ada"}, {"XDG_DATA_HOME", "data"}},
         "/home/ada/.local/share/Corvane/bridge.sock"},
        {"state and policy homes do not move it",
         {{"HOME", "/home/ada"}, {"CORVANE_STATE_HOME", "/state"}, {"CORVANE_POLICY_HOME", "/policy"}},
         "/home/ada/.local/share/Corvane/bridge.sock"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(SocketPath::defaultPath(c.environment), c.expected);
    }
}

TEST(SocketPathTest, AnAddressHoldsAtMost103BytesOfPath) {
    // 103 bytes is the longest path accepted; the 104-byte path below must throw instead.
    const std::string fits(103, 'p');
    const SocketPath::Address address = SocketPath::address(fits);
    EXPECT_EQ(address.value.sun_family, AF_UNIX);
    // Reading sun_path as a C string relies on a NUL byte stored right after the 103 path bytes.
    EXPECT_EQ(std::string(address.value.sun_path), fits);

    try {
        SocketPath::address(std::string(104, 'p'));
        // Reached only when address() returns instead of throwing.
        FAIL() << "expected pathTooLong";
    } catch (const SocketError& error) {
        EXPECT_EQ(error.value(), SocketError::Case(SocketError::PathTooLong{104, 104}));
        EXPECT_EQ(error.description(), "The bridge socket path is 104 bytes long; at most 103 fit.");
    }
}

// The description joins the failed call's wording with the system's text for the errno it carries.
TEST(SocketPathTest, SocketErrorsNameTheCallAndTheSystemReason) {
    EXPECT_EQ(SocketError(SocketError::Connect{ENOENT}).description(),
              "Could not connect to the bridge socket: No such file or directory");
    EXPECT_EQ(SocketError(SocketError::Bind{EADDRINUSE}).description(),
              "Could not bind the bridge socket: Address already in use");
}

}  // namespace
}  // namespace corvane
