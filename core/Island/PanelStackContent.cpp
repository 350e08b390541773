#include "Island/PanelStackContent.h"

namespace corvane {

PanelStackContent PanelStackContent::resolve(bool dictating, bool answering, bool demandsAttention, bool onboarding) {
    if (onboarding) return demandsAttention ? attentionOnly : none;
    if (dictating) return answering ? none : tab;
    if (answering) return demandsAttention ? attentionOnly : none;
    return tab;
}

}  // namespace corvane
