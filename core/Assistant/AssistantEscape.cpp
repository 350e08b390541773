#include "Assistant/AssistantEscape.h"

namespace corvane::AssistantEscape {

Step step(bool hasPending, bool barHasText, bool barOpen, bool isPresenting) {
    if (hasPending) return Step::dismissCard;
    if (barOpen) return barHasText ? Step::clearTypedText : Step::closeBar;
    if (isPresenting) return Step::dismissAnswer;
    return Step::pass;
}

}  // namespace corvane::AssistantEscape
