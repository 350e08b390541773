/*
 * Decides from three on-screen flags whether the pointer leaving dismisses the answer.
 */
#include "Assistant/AnswerDismissal.h"

namespace corvane::AnswerDismissal {

bool onPointerExit(const State& state) {
    return state.answerShowing && state.hoveredSinceAnswer && !state.hasPendingCard;
}

}  // namespace corvane::AnswerDismissal
