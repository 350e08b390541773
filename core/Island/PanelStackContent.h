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

    static PanelStackContent resolve(bool dictating, bool answering, bool demandsAttention, bool onboarding);
};

}  // namespace corvane
