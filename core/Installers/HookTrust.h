// Whether an agent runs the managed hook entries an installer wrote. Claude Code runs them as
// soon as they are written, unless its settings turn every hook off; Codex runs a hook only once
// the user has trusted it in its hooks review, and keeps that trust per hook together with a hash
// of what the hook runs, so a hook whose command changed is asked about again.
#pragma once

#include <concepts>
#include <cstddef>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

namespace corvane {

struct HookTrust {
    // The agent runs the entries as written.
    struct NotNeeded {
        bool operator==(const NotNeeded&) const = default;
    };
    // The configuration does not tell: it cannot be read, or not as far as the managed hooks.
    struct Unknown {
        bool operator==(const Unknown&) const = default;
    };

    // The agent's configuration turns every hook off: it runs none of them, trusted or not.
    // `setting` is what does it, as the file has it: "hooks = false under [features]"; `file` is
    // the project's configuration that sets it, which the agent reads over its own in the folder
    // it is started in, or empty where its own does.
    struct TurnedOff {
        std::string setting{};
        std::string file{};
        bool operator==(const TurnedOff&) const = default;
    };
    // The agent refuses to start with its configuration as it is, for the key `key` set on line
    // `line` (from 1), or, where `file` is named, because it cannot read that project's
    // configuration, which it reads over its own in the folder it is started in (`why`): it runs
    // no hook at all.
    struct StartRefused {
        std::string key{};
        std::size_t line = 0;
        std::string file{};
        std::string why{};
        bool operator==(const StartRefused&) const = default;
    };

    enum class State {
        trusted,     // trusted for the command now written
        changed,     // trusted for another command: the agent asks again before it runs it
        notTrusted,  // never trusted: the agent runs it only once it is
        turnedOff,   // turned off in the agent's hooks review: it runs it only once it is turned on again
    };
    struct Hook {
        std::string event;
        State state = State::notTrusted;
        bool operator==(const Hook&) const = default;
    };
    // What the agent's records say of each managed hook, in the installer's order of events.
    struct Recorded {
        std::vector<Hook> hooks{};
        bool operator==(const Recorded&) const = default;
    };

    using Value = std::variant<NotNeeded, Unknown, TurnedOff, StartRefused, Recorded>;
    Value value{NotNeeded{}};

    HookTrust() = default;
    // Any case converts to a value: `HookTrust trust = HookTrust::Unknown{};`
    template <class Case>
    requires std::constructible_from<Value, Case&&> &&
        (!std::same_as<std::remove_cvref_t<Case>, HookTrust>)HookTrust(Case&& c)
        : value(std::forward<Case>(c)) {}

    bool isNeeded() const { return !std::holds_alternative<NotNeeded>(value); }
    bool isUnknown() const { return std::holds_alternative<Unknown>(value); }
    bool isTurnedOff() const { return std::holds_alternative<TurnedOff>(value); }
    bool isStartRefused() const { return std::holds_alternative<StartRefused>(value); }
    // The events of the managed hooks in a state, in order; none unless the trust is recorded.
    std::vector<std::string> events(State state) const {
        std::vector<std::string> found;
        if (const auto* recorded = std::get_if<Recorded>(&value))
            for (const Hook& hook : recorded->hooks)
                if (hook.state == state) found.push_back(hook.event);
        return found;
    }

    bool operator==(const HookTrust&) const = default;
};

}  // namespace corvane
