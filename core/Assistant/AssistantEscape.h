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

// What is up when Escape is pressed.
struct State {
    bool hasPending = false;    // a card is pending
    bool barHasText = false;    // the bar holds typed text
    bool barOpen = false;       // the bar is open
    bool isPresenting = false;  // an answer is being presented

    bool operator==(const State&) const = default;
};

Step step(const State& state);

}  // namespace corvane::AssistantEscape
