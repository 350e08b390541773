#include "Assistant/AnswerDismissal.h"

namespace corvane::AnswerDismissal {

bool onPointerExit(bool answerShowing, bool hoveredSinceAnswer, bool hasPendingCard) {
    return answerShowing && hoveredSinceAnswer && !hasPendingCard;
}

}  // namespace corvane::AnswerDismissal
