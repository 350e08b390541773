/*
 * Walks the user through the prompts of one request one step at a time, keeping one answer slot
 * per prompt at the same index, and builds the reply for the agent once the last step is answered.
 * answer stores into the current slot and advances step_; back only moves step_ down, so stored
 * answers survive and currentAnswer can offer them again. The recap and the reply label each
 * prompt through labelsOf, and the reply escapes labels and answers through quotedForReply.
 */
#include "Model/QuestionWalk.h"

#include <algorithm>
#include <map>

#include "Foundation/Text.h"

namespace corvane {

namespace {

// The label of every prompt, in order. A header names its prompt only when no other prompt of
// the list shares it; otherwise the question text does, so the user can tell the answers apart.
// The headers are counted once, so a long list costs no more than sorting it.
std::vector<std::string> labelsOf(const std::vector<QuestionPrompt>& prompts) {
    std::vector<std::string> headers;
    headers.reserve(prompts.size());
    std::map<std::string, std::size_t> sharing;
    for (const auto& prompt : prompts) {
        headers.push_back(Text::trimWhiteSpaceAndNewlines(prompt.header.value_or("")));
        ++sharing[headers.back()];
    }
    std::vector<std::string> labels;
    labels.reserve(prompts.size());
    for (std::size_t i = 0; i < prompts.size(); ++i) {
        // A header counts only when it is non-blank and unique: headers "Scope", "Scope" and
        // "Name" give labels of the first question text, the second question text, and "Name".
        const bool named = !headers[i].empty() && sharing[headers[i]] == 1;
        if (named) {
            labels.push_back(std::move(headers[i]));
        } else {
            labels.push_back(prompts[i].question);
        }
    }
    return labels;
}

// Escapes backslashes and double quotes so the text cannot close its quotes early: the text a"b
// becomes "a\"b", and a\b becomes "a\\b".
std::string quotedForReply(std::string_view text) {
    const std::string collapsed = Text::collapseWhiteSpace(text);
    std::string result = "\"";
    for (char c : collapsed) {
        if (c == '\\') {
            result += "\\\\";
        } else if (c == '"') {
            result += "\\\"";
        } else {
            result += c;
        }
    }
    result += '"';
    return result;
}

}  // namespace

// answers_ gets one empty slot per question and is sized from questions_ after the move, which
// works because questions_ is declared before answers_.
QuestionWalk::QuestionWalk(std::vector<QuestionPrompt> questions)
    : questions_(std::move(questions)), answers_(questions_.size()) {}

std::optional<QuestionPrompt> QuestionWalk::current() const {
    if (step_ >= questions_.size()) return std::nullopt;
    return questions_[step_];
}

std::optional<std::string> QuestionWalk::currentAnswer() const {
    if (step_ >= answers_.size()) return std::nullopt;
    return answers_[step_];
}

// Also true for a walk without questions, since 0 + 1 >= 0.
bool QuestionWalk::isLast() const { return step_ + 1 >= questions_.size(); }

std::optional<std::string> QuestionWalk::position() const {
    if (questions_.size() < 2) return std::nullopt;
    return std::to_string(step_ + 1) + " of " + std::to_string(questions_.size());
}

std::optional<std::string> QuestionWalk::earlierAnswers() const {
    std::string recap;
    bool any = false;
    std::vector<std::string> labels;
    // Unanswered earlier steps are skipped. Labels are computed on the first answered step only,
    // so a recap with nothing to show does no labelling.
    for (std::size_t i = 0; i < step_ && i < questions_.size(); ++i) {
        if (!answers_[i]) continue;
        if (labels.empty()) labels = labelsOf(questions_);
        if (any) recap += " · ";
        recap += labels[i] + ": " + Text::collapseWhiteSpace(*answers_[i]);
        any = true;
    }
    if (!any) return std::nullopt;
    return recap;
}

QuestionWalk::Outcome QuestionWalk::answer(const std::string& text) {
    // Past the end, which happens only for a walk without questions, the given text is returned
    // unchanged as the reply.
    if (step_ >= questions_.size()) return Finished{text};
    answers_[step_] = text;
    if (step_ + 1 < questions_.size()) {
        ++step_;
        return Next{};
    }
    std::vector<std::string> given;
    given.reserve(answers_.size());
    // An empty slot is sent as an empty answer.
    for (const auto& slot : answers_) given.push_back(slot.value_or(""));
    return Finished{reply(questions_, given)};
}

void QuestionWalk::back() {
    if (step_ > 0) --step_;
}

std::string QuestionWalk::reply(const std::vector<QuestionPrompt>& prompts, const std::vector<std::string>& answers) {
    // A single prompt's answer goes back as typed, with no label or quotes; with no prompts, the
    // first answer if any, else empty.
    if (prompts.size() < 2) return answers.empty() ? std::string() : answers.front();
    std::string result;
    const std::vector<std::string> labels = labelsOf(prompts);
    // Prompts or answers beyond the shorter list are dropped. For example, labels Scope and Name
    // with answers all and x give "Scope"="all", "Name"="x".
    const std::size_t pairs = std::min(prompts.size(), answers.size());
    for (std::size_t i = 0; i < pairs; ++i) {
        if (i > 0) result += ", ";
        result += quotedForReply(labels[i]) + "=" + quotedForReply(answers[i]);
    }
    return result;
}

}  // namespace corvane
