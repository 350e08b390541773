/*
 * Picks a jump strategy from a session's jump target and terminal, trying rules in order: a known
 * tmux pane first, then the terminal's application, then plain activation.
 */
#include "Sessions/TerminalJumpPlanner.h"

namespace corvane::TerminalJumpPlanner {

JumpStrategy plan(const AgentSession& session) {
    if (session.jumpTarget && session.jumpTarget->tmuxPane) {
        return JumpStrategy{JumpStrategy::Tmux{*session.jumpTarget->tmuxPane}};
    }
    if (!session.terminal) return JumpStrategy{JumpStrategy::None{}};
    const TerminalInfo& terminal = *session.terminal;
    // A tmux terminal with no session id falls through to activating the application named tmux.
    if (terminal.app == tmuxApp && terminal.sessionID) return JumpStrategy{JumpStrategy::Tmux{*terminal.sessionID}};
    if (terminal.app == itermApp) return JumpStrategy{JumpStrategy::Iterm{terminal.tty, terminal.sessionID}};
    if (terminal.app == terminalApp) return JumpStrategy{JumpStrategy::TerminalApp{terminal.tty}};
    return JumpStrategy{JumpStrategy::Activate{terminal.app}};
}

}  // namespace corvane::TerminalJumpPlanner
