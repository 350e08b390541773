/*
 * Picks a rules list's state from its file's facts; a failed parse outranks a missing file.
 */
#include "Policy/RulesListState.h"

namespace corvane {

RulesListState rulesListState(const RulesListFacts& facts) {
    if (facts.parseFailed) return RulesListState::unreadable;
    if (!facts.exists) return RulesListState::missing;
    return facts.isEmpty ? RulesListState::empty : RulesListState::listing;
}

}  // namespace corvane
