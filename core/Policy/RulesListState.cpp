#include "Policy/RulesListState.h"

namespace corvane {

RulesListState rulesListState(bool exists, bool parseFailed, bool isEmpty) {
    if (parseFailed) return RulesListState::unreadable;
    if (!exists) return RulesListState::missing;
    return isEmpty ? RulesListState::empty : RulesListState::listing;
}

}  // namespace corvane
