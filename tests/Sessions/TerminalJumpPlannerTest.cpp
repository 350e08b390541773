/*
 * Checks TerminalJumpPlanner::plan, which picks one JumpStrategy for reaching a session's terminal
 * from its TerminalInfo and JumpTarget. It also checks that strategies compare by both alternative
 * and payload. The table shows the order of preference: a tmux pane in the jump target first, then
 * a terminal reported as tmux with a pane id, then strategies matched to the terminal's exact,
 * case-sensitive app name. Activate carries any other name, and None applies when nothing usable
 * is known.
 */
#include <gtest/gtest.h>

#include "Sessions/TerminalJumpPlanner.h"

namespace corvane {
namespace {

using S = JumpStrategy;

TEST(TerminalJumpPlanner, ChoosesTheWayToTheTerminal) {
    struct Case {
        std::string name;
        std::optional<TerminalInfo> terminal;
        std::optional<JumpTarget> target;
        JumpStrategy expected;
    };
    // pane and noPane differ only in tmuxPane, so a pair of rows with the same terminal shows the
    // pane alone changing the plan.
    const JumpTarget pane{.terminalApp = "iTerm.app", .tty = "/dev/ttys002", .tmuxPane = "%7", .agentPID = 9120};
    const JumpTarget noPane{.terminalApp = "iTerm.app", .tty = "/dev/ttys002", .agentPID = 9120};
    // Without a pane or a terminal the result is None, even though noPane carries an app name and
    // a tty. The target's own app and tty are not consulted.
    const std::vector<Case> cases = {
        {"tmux pane wins over iTerm", TerminalInfo{"iTerm.app", "/dev/ttys002", "w0t0p0:AB12"}, pane, S{S::Tmux{"%7"}}},
        {"tmux pane without terminal", std::nullopt, pane, S{S::Tmux{"%7"}}},
        {"no pane and no terminal", std::nullopt, noPane, S{S::None{}}},
        {"nothing known", std::nullopt, std::nullopt, S{S::None{}}},
        {"tmux terminal with pane id", TerminalInfo{"tmux", "/dev/pts/3", "%12"}, noPane, S{S::Tmux{"%12"}}},
        {"tmux terminal without id", TerminalInfo{"tmux", "/dev/pts/3"}, std::nullopt, S{S::Activate{"tmux"}}},
        {"iTerm", TerminalInfo{"iTerm.app", "/dev/ttys002", "w0t0p0:AB12", "zsh"}, noPane,
         S{S::Iterm{"/dev/ttys002", "w0t0p0:AB12"}}},
        {"iTerm knowing nothing", TerminalInfo{"iTerm.app"}, std::nullopt, S{S::Iterm{}}},
        {"Apple Terminal ignores a session id", TerminalInfo{"Apple_Terminal", "/dev/ttys005", "ignored"}, noPane,
         S{S::TerminalApp{"/dev/ttys005"}}},
        {"Apple Terminal without tty", TerminalInfo{"Apple_Terminal"}, std::nullopt, S{S::TerminalApp{}}},
        {"letter case matters", TerminalInfo{"iterm.app", "/dev/ttys002"}, std::nullopt, S{S::Activate{"iterm.app"}}},
        {"other terminal", TerminalInfo{"WezTerm", "/dev/ttys009", "1"}, std::nullopt, S{S::Activate{"WezTerm"}}},
        {"unknown terminal name kept", TerminalInfo{"terminal"}, std::nullopt, S{S::Activate{"terminal"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Only terminal and jumpTarget vary, while the other fields stay fixed and cannot steer
        // the plan.
        AgentSession session{
            .id = "s", .projectName = "corvane", .status = SessionStatus::running, .lastSummary = "Working…"};
        session.terminal = c.terminal;
        session.jumpTarget = c.target;
        EXPECT_EQ(TerminalJumpPlanner::plan(session), c.expected);
    }
}

// An Iterm holding the string as a tty differs from one holding it as a session id, and Tmux
// differs from Activate with the same payload. Equality therefore depends on the alternative and
// on which field holds the value.
TEST(TerminalJumpPlanner, StrategiesCompareByCaseAndPayload) {
    EXPECT_EQ(S{S::Iterm{}}, S{S::Iterm{}});
    const S byTty{S::Iterm{"/dev/ttys001", std::nullopt}};
    const S bySession{S::Iterm{std::nullopt, "/dev/ttys001"}};
    EXPECT_NE(byTty, bySession);
    EXPECT_NE(S{S::TerminalApp{}}, S{S::Iterm{}});
    EXPECT_NE(S{S::Tmux{"%1"}}, S{S::Activate{"%1"}});
}

}  // namespace
}  // namespace corvane
