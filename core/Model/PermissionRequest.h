// One pending gate (a tool call waiting for permission, or a question waiting for an answer)
// and the user's decision on it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Foundation/Date.h"
#include "Foundation/Json.h"
#include "Foundation/RawValue.h"
#include "Model/QuestionPrompt.h"

namespace corvane {

// The agents' shell tool: its subject is a command line, never a file.
inline constexpr std::string_view shellToolName = "Bash";

class PermissionRequest;

// Whether the request runs a shell command: a call of the shell tool, or of any other tool that
// was given a command line to run (the hook decoder sets `command` only for those), such as
// Claude Code's "Monitor". Rules, the risk floor and the guard of the policy read its command as
// they read the shell tool's.
bool runsShellCommand(const PermissionRequest& request);

// Whether the tool edits the one file its input names ("file_path", a notebook's "notebook_path"):
// "Edit", "Write", "MultiEdit" and "NotebookEdit".
bool isFileEditingTool(std::string_view toolName);

enum class PermissionDecision { allowOnce, deny, alwaysAllow, deferred };

std::string_view toString(PermissionDecision decision);
template <>
std::optional<PermissionDecision> fromString<PermissionDecision>(std::string_view rawValue);

// A request is identified by `id`; two requests with the same id are still equal only when
// every field is.
class PermissionRequest {
public:
    std::string id{};
    std::string toolName{};
    std::string summary{};                     // what is asked, one line for the gate card
    std::optional<std::string> activity{};     // shown while the call runs once allowed
    std::optional<std::string> refusal{};      // shown when the call is refused
    std::optional<std::string> command{};      // the shell command of a command-running tool
    std::optional<std::string> diff{};         // the new text a file-changing call would write
    std::optional<std::string> target{};       // the file it would change, or a voice action's subject
    std::optional<QuestionPrompt> question{};  // the first (or only) question
    Date createdAt{};

    PermissionRequest() = default;
    PermissionRequest(std::string id, std::string toolName, std::string summary, std::optional<std::string> activity,
                      std::optional<std::string> refusal, std::optional<std::string> command,
                      std::optional<std::string> diff, std::optional<std::string> target,
                      std::optional<QuestionPrompt> question, Date createdAt);

    // `question` followed by the later questions.
    std::vector<QuestionPrompt> questions() const;
    // The first prompt becomes `question`, the rest the later questions (none when fewer than two).
    void setQuestions(std::vector<QuestionPrompt> prompts);
    // The question at a zero-based step; an absent, negative or too large step gives `question`.
    std::optional<QuestionPrompt> questionAt(std::optional<std::int64_t> step) const;
    // The line shown while a question waits; absent for a plain tool call.
    std::optional<std::string> waitingLine() const;

    bool operator==(const PermissionRequest&) const = default;

private:
    // Kept behind `questions()` so that a set list is never empty.
    std::optional<std::vector<QuestionPrompt>> laterQuestions_;

    friend void fromJson(const JsonReader& r, PermissionRequest& out);
    friend void toJson(JsonWriter& w, const PermissionRequest& value);
};

void fromJson(const JsonReader& r, PermissionRequest& out);
void toJson(JsonWriter& w, const PermissionRequest& value);

}  // namespace corvane
