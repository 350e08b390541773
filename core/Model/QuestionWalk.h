// The user's step-by-step answering of the questions of one request: where they are, what they
// answered before, going back, and the reply text for the agent once the last is answered.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "Model/QuestionPrompt.h"

namespace corvane {

class QuestionWalk {
public:
    // The answer was stored and the walk moved on to the next question.
    struct Next {
        bool operator==(const Next&) const = default;
    };
    // The walk is complete; `reply` goes back to the agent.
    struct Finished {
        std::string reply{};
        bool operator==(const Finished&) const = default;
    };
    using Outcome = std::variant<Next, Finished>;

    QuestionWalk() = default;
    explicit QuestionWalk(std::vector<QuestionPrompt> questions);

    const std::vector<QuestionPrompt>& questions() const { return questions_; }
    std::size_t step() const { return step_; }
    // One slot per question; a slot is empty until that step is answered.
    const std::vector<std::optional<std::string>>& answers() const { return answers_; }

    // The prompt being answered; none only for a walk without questions.
    std::optional<QuestionPrompt> current() const;
    // The answer stored earlier for the current step, offered for editing after going back.
    std::optional<std::string> currentAnswer() const;
    bool isLast() const;
    bool canGoBack() const { return step_ > 0; }
    // "2 of 3"; absent with fewer than two questions.
    std::optional<std::string> position() const;
    // "Label: answer · Label: answer" for the answered steps before this one; absent when none.
    std::optional<std::string> earlierAnswers() const;

    // Stores the answer of the current step and moves on, or finishes on the last step.
    Outcome answer(const std::string& text);
    // One step back; answers are kept.
    void back();

    // The reply for the agent: the single answer as given for one question; for several,
    // "label"="answer" pairs joined by ", ".
    static std::string reply(const std::vector<QuestionPrompt>& prompts, const std::vector<std::string>& answers);

    bool operator==(const QuestionWalk&) const = default;

private:
    std::vector<QuestionPrompt> questions_;
    std::size_t step_ = 0;
    std::vector<std::optional<std::string>> answers_;
};

}  // namespace corvane
