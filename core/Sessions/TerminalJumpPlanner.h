// Chooses how to bring a session's terminal, tab or pane forward from what the session knows
// about where it runs. Carrying the plan out is the companion application's business.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "Sessions/AgentSession.h"

namespace corvane {

struct JumpStrategy {
    // Within iTerm, by its terminal session id or the tty.
    struct Iterm {
        std::optional<std::string> tty{};
        std::optional<std::string> sessionID{};
        bool operator==(const Iterm&) const = default;
    };
    // Within Apple's Terminal, by the tty.
    struct TerminalApp {
        std::optional<std::string> tty{};
        bool operator==(const TerminalApp&) const = default;
    };
    struct Tmux {
        std::string pane{};
        bool operator==(const Tmux&) const = default;
    };
    // Bring the application with this name forward.
    struct Activate {
        std::string app{};
        bool operator==(const Activate&) const = default;
    };
    // No jump is possible.
    struct None {
        bool operator==(const None&) const = default;
    };

    std::variant<Iterm, TerminalApp, Tmux, Activate, None> value{None{}};

    bool operator==(const JumpStrategy&) const = default;
};

namespace TerminalJumpPlanner {

// The terminal names are the values terminals put in "TERM_PROGRAM", matched exactly.
inline constexpr std::string_view itermApp = "iTerm.app";
inline constexpr std::string_view terminalApp = "Apple_Terminal";
inline constexpr std::string_view tmuxApp = "tmux";

// A known tmux pane wins; otherwise the terminal's application decides.
JumpStrategy plan(const AgentSession& session);

}  // namespace TerminalJumpPlanner
}  // namespace corvane
