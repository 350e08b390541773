// Whether a shown answer goes away when the pointer leaves it.
#pragma once

namespace corvane::AnswerDismissal {

// What is on screen when the pointer leaves the answer.
struct State {
    bool answerShowing = false;       // an answer is showing
    bool hoveredSinceAnswer = false;  // the pointer has been over it since it appeared
    bool hasPendingCard = false;      // a card is pending

    bool operator==(const State&) const = default;
};

// Only an answer the pointer has been over since it appeared, with no card pending: an answer
// the pointer never entered stays, and a pending card keeps it in place.
bool onPointerExit(const State& state);

}  // namespace corvane::AnswerDismissal
