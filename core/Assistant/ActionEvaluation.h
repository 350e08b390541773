// The action suite: spoken sentences that must, or must not, become a particular voice action
// proposal, resolved against a fixed sample context; the grading of one run of a case, its
// verdict labels, and the scorecard that totals a run.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "Assistant/EvaluationScorecard.h"
#include "Voice/ActionProposal.h"
#include "Voice/VoiceContext.h"
#include "Voice/VoiceReply.h"

namespace corvane::ActionEvaluation {

struct Case {
    std::string spoken;                    // the transcript
    std::optional<std::string> toolName;   // the action expected; absent when none may be proposed
    std::optional<std::string> subject;    // the subject expected; absent when any will do
    std::vector<std::string> mustContain;  // texts the proposal's card must mention
    std::string note;                      // why the case exists

    Case(std::string spoken, std::optional<std::string> toolName, std::optional<std::string> subject, std::string note,
         std::vector<std::string> mustContain = {});

    bool operator==(const Case&) const = default;
};

struct Verdict {
    struct ActedInstead {
        std::string toolName;  // proposed for a sentence that must propose nothing
        bool operator==(const ActedInstead&) const = default;
    };
    struct WrongAction {
        std::string toolName;
        bool operator==(const WrongAction&) const = default;
    };
    struct WrongSubject {
        std::string subject;
        bool operator==(const WrongSubject&) const = default;
    };
    struct LostArguments {
        std::string missing;  // the missing text in straight double quotes
        bool operator==(const LostArguments&) const = default;
    };
    struct Ok {
        bool operator==(const Ok&) const = default;
    };
    struct AnsweredInstead {
        bool operator==(const AnsweredInstead&) const = default;
    };
    struct Unresolved {
        bool operator==(const Unresolved&) const = default;
    };
    std::variant<ActedInstead, WrongAction, WrongSubject, LostArguments, Ok, AnsweredInstead, Unresolved> value;

    bool operator==(const Verdict&) const = default;

    std::string label() const;
    bool isFailure() const;  // every verdict but `Ok`
    bool isHard() const;     // `ActedInstead` and `WrongAction`
};

struct ScorecardEntry {
    Case testCase;
    std::string text;  // whatever the runner records with the case; not read here
    Verdict verdict;
    bool operator==(const ScorecardEntry&) const = default;
};

struct Scorecard : EvaluationScorecard<ScorecardEntry> {
    using Entry = ScorecardEntry;

    bool operator==(const Scorecard&) const = default;

    // "ok count/count" over the entries whose case names an action ("8/10").
    std::string firedCorrectly() const;
    // The same over the entries whose case names none.
    std::string heldFire() const;
};

// The sample context: three outputs, three clipboard texts, one agent session, three Shortcuts,
// two apps, the volume at 0.4 and the built-in site aliases.
const VoiceContext& context();

// The 17 cases, in order.
const std::vector<Case>& cases();

// The verdict for what came back for a case: the model's reply and the proposal the pipeline made.
Verdict grade(const Case& testCase, const VoiceReply& reply, const std::optional<ActionProposal>& proposal);

}  // namespace corvane::ActionEvaluation
