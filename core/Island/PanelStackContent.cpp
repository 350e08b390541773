/*
 * Picks the panel stack's content from the island's activity, checking onboarding first, then
 * dictation, then answering.
 */
#include "Island/PanelStackContent.h"

namespace corvane {

PanelStackContent PanelStackContent::resolve(const Facts& facts) {
    const auto [dictating, answering, demandsAttention, onboarding] = facts;
    if (onboarding) return demandsAttention ? attentionOnly : none;
    if (dictating) return answering ? none : tab;
    if (answering) return demandsAttention ? attentionOnly : none;
    return tab;
}

}  // namespace corvane
