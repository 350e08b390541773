// What a submitted prompt really is: words the user typed, the host reporting that a background
// task ended, or material the host injected with nothing typed left over. Only typed text may
// become a session's prompt line or title.
#pragma once

#include <set>
#include <string>
#include <string_view>
#include <variant>

namespace corvane {

struct SubmittedPrompt {
    enum class TaskOutcome { finished, failed, stopped };

    struct Typed {
        std::string text{};
        bool operator==(const Typed&) const = default;
    };
    struct TaskNotification {
        TaskOutcome outcome = TaskOutcome::finished;
        bool operator==(const TaskNotification&) const = default;
    };
    struct Injected {
        bool operator==(const Injected&) const = default;
    };

    std::variant<Typed, TaskNotification, Injected> value;

    bool operator==(const SubmittedPrompt&) const = default;

    // The class of a prompt-submitted event's text.
    static SubmittedPrompt classify(std::string_view text);
    // Whether the text, trimmed of white space, begins with a host-tag block (closed or not).
    static bool startsWithHostTag(std::string_view text);
    // The names of the tags the agent's host wraps injected material in.
    static const std::set<std::string, std::less<>>& hostTags();
};

// The session's activity line for a background task that ended this way.
std::string_view activity(SubmittedPrompt::TaskOutcome outcome);

}  // namespace corvane
