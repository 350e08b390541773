/*
 * Maps the flags present at an Escape press to one step, by fixed priority.
 */
#include "Assistant/AssistantEscape.h"

namespace corvane::AssistantEscape {

Step step(const State& state) {
    if (state.hasPending) return Step::dismissCard;
    // The typed-text flag only matters while the bar is open.
    if (state.barOpen) return state.barHasText ? Step::clearTypedText : Step::closeBar;
    if (state.isPresenting) return Step::dismissAnswer;
    return Step::pass;
}

}  // namespace corvane::AssistantEscape
