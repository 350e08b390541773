// Whether a shown answer goes away when the pointer leaves it.
#pragma once

namespace corvane::AnswerDismissal {

// Only an answer the pointer has been over since it appeared, with no card pending: an answer
// the pointer never entered stays, and a pending card keeps it in place.
bool onPointerExit(bool answerShowing, bool hoveredSinceAnswer, bool hasPendingCard);

}  // namespace corvane::AnswerDismissal
