/*
 * Classifies tools and requests, maps PermissionDecision to its names, and stores a request's
 * questions split into `question` plus an optional later list. questions, questionAt and
 * waitingLine all read that split. setQuestions writes it so that the later list is absent rather
 * than empty. fromJson restores the stored form as it was, and as friends fromJson and toJson
 * reach the private list directly.
 */
#include "Model/PermissionRequest.h"

#include <algorithm>
#include <array>
#include <iterator>

namespace corvane {

constexpr RawValueTable<PermissionDecision, 4> kPermissionDecisionRawValues({
    {PermissionDecision::allowOnce, "allowOnce"},
    {PermissionDecision::deny, "deny"},
    {PermissionDecision::alwaysAllow, "alwaysAllow"},
    {PermissionDecision::deferred, "deferred"},
});

bool isFileEditingTool(std::string_view toolName) {
    static constexpr std::array<std::string_view, 4> tools{"Edit", "Write", "MultiEdit", "NotebookEdit"};
    // An exact, case-sensitive match: "Edit" counts and "edit" does not.
    return std::find(tools.begin(), tools.end(), toolName) != tools.end();
}

bool runsShellCommand(const PermissionRequest& request) {
    // Either test is enough: a shell tool call with no command still counts, and so does any other
    // tool with a command.
    return request.toolName == shellToolName || request.command.has_value();
}

std::string_view toString(PermissionDecision decision) { return kPermissionDecisionRawValues.toString(decision); }

template <>
std::optional<PermissionDecision> fromString<PermissionDecision>(std::string_view rawValue) {
    return kPermissionDecisionRawValues.fromString(rawValue);
}

PermissionRequest::PermissionRequest(std::string id, std::string toolName, std::string summary,
                                     std::optional<std::string> activity, std::optional<std::string> refusal,
                                     std::optional<std::string> command, std::optional<std::string> diff,
                                     std::optional<std::string> target, std::optional<QuestionPrompt> question,
                                     Date createdAt)
    : id(std::move(id)),
      toolName(std::move(toolName)),
      summary(std::move(summary)),
      activity(std::move(activity)),
      refusal(std::move(refusal)),
      command(std::move(command)),
      diff(std::move(diff)),
      target(std::move(target)),
      question(std::move(question)),
      createdAt(createdAt) {}

std::vector<QuestionPrompt> PermissionRequest::questions() const {
    std::vector<QuestionPrompt> all;
    // Builds a fresh list on each call; a request read with later questions but no `question`
    // yields the later ones alone.
    if (question) all.push_back(*question);
    if (laterQuestions_) all.insert(all.end(), laterQuestions_->begin(), laterQuestions_->end());
    return all;
}

void PermissionRequest::setQuestions(std::vector<QuestionPrompt> prompts) {
    // An empty list clears both parts, leaving no questions.
    if (prompts.empty()) {
        question.reset();
        laterQuestions_.reset();
        return;
    }
    question = std::move(prompts.front());
    // Three prompts leave the first in `question` and two in the later list; one prompt resets the
    // later list.
    if (prompts.size() >= 2) {
        laterQuestions_ = std::vector<QuestionPrompt>(std::make_move_iterator(prompts.begin() + 1),
                                                      std::make_move_iterator(prompts.end()));
    } else {
        laterQuestions_.reset();
    }
}

std::optional<QuestionPrompt> PermissionRequest::questionAt(std::optional<std::int64_t> step) const {
    // The sign is checked before the unsigned cast, so a negative step falls through to
    // `question`; with three questions, step 2 gives the third and step 3 gives `question`.
    if (step && *step >= 0) {
        auto all = questions();
        if (static_cast<std::uint64_t>(*step) < all.size()) return all[static_cast<std::size_t>(*step)];
    }
    return question;
}

std::optional<std::string> PermissionRequest::waitingLine() const {
    // A request without a first question shows no line, even when later questions were read.
    if (!question) return std::nullopt;
    // With a first question and two later ones the count is 3, giving "Waiting for your answer · 3
    // questions".
    const std::size_t count = 1 + (laterQuestions_ ? laterQuestions_->size() : 0);
    if (count < 2) return "Waiting for your answer";
    return "Waiting for your answer · " + std::to_string(count) + " questions";
}

void fromJson(const JsonReader& r, PermissionRequest& out) {
    // Built locally and moved in, so a failed read leaves `out` unchanged; id, toolName, summary
    // and createdAt are the required keys.
    PermissionRequest value;
    value.id = r.required<std::string>("id");
    value.toolName = r.required<std::string>("toolName");
    value.summary = r.required<std::string>("summary");
    value.activity = r.optional<std::string>("activity");
    value.refusal = r.optional<std::string>("refusal");
    value.command = r.optional<std::string>("command");
    value.diff = r.optional<std::string>("diff");
    value.target = r.optional<std::string>("target");
    value.question = r.optional<QuestionPrompt>("question");
    // Kept exactly as read, even an empty list or one without a first question.
    value.laterQuestions_ = r.optional<std::vector<QuestionPrompt>>("laterQuestions");
    value.createdAt = r.required<Date>("createdAt");
    out = std::move(value);
}

void toJson(JsonWriter& w, const PermissionRequest& value) {
    w.emptyObject();
    w.field("id", value.id);
    w.field("toolName", value.toolName);
    w.field("summary", value.summary);
    w.field("activity", value.activity);
    w.field("refusal", value.refusal);
    w.field("command", value.command);
    w.field("diff", value.diff);
    w.field("target", value.target);
    w.field("question", value.question);
    // Written as stored, so fromJson reads back the same absent or present list.
    w.field("laterQuestions", value.laterQuestions_);
    w.field("createdAt", value.createdAt);
}

}  // namespace corvane
