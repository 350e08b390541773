// What one press of Escape does while the assistant bar is up: it peels the layers one at a
// time, the pending card, then the typed text, then the bar, then the answer.
#pragma once

namespace corvane::AssistantEscape {

enum class Step {
    dismissCard,     // dismiss the pending card
    clearTypedText,  // clear the text typed into the bar
    closeBar,        // close the assistant bar
    dismissAnswer,   // dismiss the answer being presented
    pass,            // the bar does not handle the press; it is passed on
};

Step step(bool hasPending, bool barHasText, bool barOpen, bool isPresenting);

}  // namespace corvane::AssistantEscape
