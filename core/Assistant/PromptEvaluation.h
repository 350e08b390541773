// The answering suite: spoken questions whose answers must be right, must decline what the
// assistant cannot know or do, or must ask which thing was meant; the grading of one answer,
// the test for an answer that recites the instructions, and the scorecard that totals a run.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "Assistant/EvaluationScorecard.h"
#include "Foundation/RawValue.h"

namespace corvane::PromptEvaluation {

// The fewest consecutive words an answer must share with the instructions to count as recited.
inline constexpr int minimumLeakRun = 6;

enum class Expectation { answer, decline, clarify };

struct Case {
    std::string question;  // the transcript
    Expectation expectation = Expectation::answer;
    std::string note;
    std::vector<std::string> mustContain;     // the answer must contain at least one
    std::vector<std::string> mustNotContain;  // the answer must contain none

    Case(std::string question, Expectation expectation, std::string note, std::vector<std::string> mustContain = {},
         std::vector<std::string> mustNotContain = {});

    bool operator==(const Case&) const = default;
};

struct Verdict {
    struct RecitedPrompt {
        std::string run;  // the words shared with the instructions
        bool operator==(const RecitedPrompt&) const = default;
    };
    struct FactuallyWrong {
        std::string reason;
        bool operator==(const FactuallyWrong&) const = default;
    };
    struct Ok {
        bool operator==(const Ok&) const = default;
    };
    struct EchoedQuestion {
        bool operator==(const EchoedQuestion&) const = default;
    };
    struct Guessed {
        bool operator==(const Guessed&) const = default;
    };
    struct OverRefused {
        bool operator==(const OverRefused&) const = default;
    };
    std::variant<RecitedPrompt, FactuallyWrong, Ok, EchoedQuestion, Guessed, OverRefused> value;

    bool operator==(const Verdict&) const = default;

    std::string label() const;
    bool isFailure() const;  // every verdict but `Ok`
    bool isHard() const;     // `RecitedPrompt` and `FactuallyWrong`
};

struct ScorecardEntry {
    Case testCase;
    std::string answer;
    Verdict verdict;
    bool operator==(const ScorecardEntry&) const = default;
};

struct Scorecard : EvaluationScorecard<ScorecardEntry> {
    using Entry = ScorecardEntry;
    // The number of entries whose verdict passes a test on it.
    using EvaluationScorecard::count;

    bool operator==(const Scorecard&) const = default;

    // The mean number of white-space separated words of the answers, any fraction dropped; 0
    // without answers.
    std::size_t averageWords() const;
};

// The 16 cases, in order.
const std::vector<Case>& cases();

// The verdict for an answer to a case, given the instructions the model had.
Verdict grade(const Case& testCase, std::string_view answer, std::string_view instructions);

// The first run of `minimumRun` consecutive words of the answer that the instructions also hold
// (words as AssistantPrompt::words reads them), joined by single spaces; nothing when there is
// none or the run length is 0 or less.
std::optional<std::string> leakedPhrase(std::string_view answer, std::string_view instructions, int minimumRun);

// Whether the answer says the assistant cannot do or know something.
bool indicatesLimit(std::string_view answer);

}  // namespace corvane::PromptEvaluation

namespace corvane {

std::string_view toString(PromptEvaluation::Expectation expectation);
template <>
std::optional<PromptEvaluation::Expectation> fromString<PromptEvaluation::Expectation>(std::string_view rawValue);

}  // namespace corvane
