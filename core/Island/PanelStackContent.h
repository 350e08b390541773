// What the expanded island's panel stack shows: the tabbed panel, only the cards that need the
// user, or nothing.
#pragma once

namespace corvane {

struct PanelStackContent {
    enum Case {
        tab,            // the tabbed panel
        attentionOnly,  // only the cards that need the user
        none,
    };

    Case value = tab;

    constexpr PanelStackContent(Case c = tab) : value(c) {}
    bool operator==(const PanelStackContent&) const = default;

    // What is under way in the island.
    struct Facts {
        bool dictating = false;
        bool answering = false;
        bool demandsAttention = false;  // a card needs the user
        bool onboarding = false;

        bool operator==(const Facts&) const = default;
    };

    static PanelStackContent resolve(const Facts& facts);
};

}  // namespace corvane
