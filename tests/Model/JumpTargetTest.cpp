#include <gtest/gtest.h>

#include "DecodeExpectations.h"
#include "Model/JumpTarget.h"

namespace corvane {
namespace {

using testsupport::compactJson;
using testsupport::roundTripped;

TEST(JumpTarget, EmptyObjectIsATargetWithNothingKnown) {
    EXPECT_EQ(Json::decode<JumpTarget>("{}"), JumpTarget{});
    EXPECT_EQ(compactJson(JumpTarget{}), "{}");
}

TEST(JumpTarget, AllFieldsRoundTripInDeclarationOrder) {
    const JumpTarget target{.terminalApp = "iTerm.app",
                            .tty = "/dev/ttys002",
                            .tmuxPane = "%1",
                            .bundleID = "com.googlecode.iterm2",
                            .agentPID = 4242};
    EXPECT_EQ(
        compactJson(target),
        R"({"terminalApp":"iTerm.app","tty":"/dev/ttys002","tmuxPane":"%1","bundleID":"com.googlecode.iterm2","agentPID":4242})");
    EXPECT_EQ(roundTripped(target), target);
}

TEST(JumpTarget, AgentPIDIsSigned32Bit) {
    struct Row {
        std::string json;
        std::optional<std::int32_t> pid;
    };
    const Row accepted[] = {
        {R"({"agentPID":-1})", -1},
        {R"({"agentPID":2147483647})", 2147483647},
        {R"({"agentPID":-2147483648})", std::numeric_limits<std::int32_t>::min()},
        {R"({"agentPID":12.0})", 12},
        {R"({"agentPID":null})", std::nullopt},
    };
    for (const auto& row : accepted) {
        SCOPED_TRACE(row.json);
        EXPECT_EQ(Json::decode<JumpTarget>(row.json).agentPID, row.pid);
    }
    using K = DecodeError::Kind;
    testsupport::expectDecodeFailures<JumpTarget>({
        {"above 32 bits", R"({"agentPID":2147483648})", K::dataCorrupted, "agentPID"},
        {"below 32 bits", R"({"agentPID":-2147483649})", K::dataCorrupted, "agentPID"},
        {"fraction", R"({"agentPID":1.5})", K::dataCorrupted, "agentPID"},
        {"huge", R"({"agentPID":1e300})", K::dataCorrupted, "agentPID"},
        {"string", R"({"agentPID":"42"})", K::typeMismatch, "agentPID"},
        {"tty not a string", R"({"tty":false})", K::typeMismatch, "tty"},
        {"not an object", R"("iTerm.app")", K::typeMismatch, ""},
    });
}

}  // namespace
}  // namespace corvane
