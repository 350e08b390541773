#include "Dictation/FocusTarget.h"

#include <algorithm>
#include <utility>

namespace corvane {

bool FocusTarget::isEditable(const Snapshot& element) {
    if (!element.isEnabled) return false;
    if (element.role == "AXSecureTextField") return true;
    if (element.declaresEditable) return *element.declaresEditable;
    if (element.valueIsSettable) return true;
    if (element.hasSelectedTextRange) {
        return std::find(editableRoles.begin(), editableRoles.end(), element.role) != editableRoles.end();
    }
    return false;
}

bool FocusTarget::containsEditableTarget(const Snapshot& element, int depth) {
    // Walked with a list of its own rather than by recursion, so a deep tree and a large depth
    // cannot exhaust the stack. The order of the walk does not change the answer.
    std::vector<std::pair<const Snapshot*, int>> pending{{&element, depth}};
    while (!pending.empty()) {
        const auto [current, remaining] = pending.back();
        pending.pop_back();
        if (isEditable(*current)) return true;
        if (remaining < 1) continue;
        for (auto child = current->children.rbegin(); child != current->children.rend(); ++child) {
            if (child->isFocused) pending.emplace_back(&*child, remaining - 1);
        }
    }
    return false;
}

}  // namespace corvane
