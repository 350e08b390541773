#include <gtest/gtest.h>

#include "DecodeExpectations.h"
#include "Model/TerminalInfo.h"

namespace corvane {
namespace {

using testsupport::compactJson;
using testsupport::roundTripped;

TEST(TerminalInfo, OnlyAppWritesOneKeyAndReadsBackWithTheRestAbsent) {
    const TerminalInfo info{.app = "iTerm.app"};
    EXPECT_EQ(compactJson(info), R"({"app":"iTerm.app"})");
    EXPECT_EQ(roundTripped(info), info);
}

TEST(TerminalInfo, AllFieldsRoundTripInDeclarationOrder) {
    const TerminalInfo info{.app = "tmux", .tty = "/dev/ttys004", .sessionID = "%3", .windowTitle = "zsh — 80×24"};
    EXPECT_EQ(compactJson(info), R"({"app":"tmux","tty":"/dev/ttys004","sessionID":"%3","windowTitle":"zsh — 80×24"})");
    EXPECT_EQ(roundTripped(info), info);
}

TEST(TerminalInfo, NullOptionalsReadAsAbsentAndUnknownKeysAreIgnored) {
    const auto info =
        Json::decode<TerminalInfo>(R"({"app":"Apple_Terminal","tty":null,"sessionID":null,"shell":"zsh"})");
    EXPECT_EQ(info, TerminalInfo{.app = "Apple_Terminal"});
}

TEST(TerminalInfo, DecodeFailures) {
    using K = DecodeError::Kind;
    testsupport::expectDecodeFailures<TerminalInfo>({
        {"app missing, others present", R"({"tty":"/dev/ttys001","sessionID":"w0t0p0","windowTitle":"x"})",
         K::keyNotFound, "app"},
        {"app null", R"({"app":null})", K::valueNotFound, "app"},
        {"app not a string", R"({"app":7})", K::typeMismatch, "app"},
        {"tty not a string", R"({"app":"tmux","tty":12})", K::typeMismatch, "tty"},
        {"not an object", R"(["tmux"])", K::typeMismatch, ""},
    });
}

TEST(TerminalInfo, AbsentAndEmptyTtyAreDifferent) {
    EXPECT_NE((TerminalInfo{.app = "tmux"}), (TerminalInfo{.app = "tmux", .tty = ""}));
    EXPECT_EQ(roundTripped(TerminalInfo{.app = "tmux", .tty = ""}).tty, std::optional<std::string>(""));
}

}  // namespace
}  // namespace corvane
