#include "Dictation/FocusTarget.h"

#include <algorithm>
#include <utility>

namespace corvane {

namespace {

using Snapshot = FocusTarget::Snapshot;

// The element's own fields, without its children.
Snapshot alone(const Snapshot& element) { return Snapshot(static_cast<const FocusTarget::Element&>(element)); }

const FocusTarget::Element& ownFields(const Snapshot& element) { return element; }

}  // namespace

// The tree is walked with lists of its own below rather than by recursion, whose depth would be
// the tree's.

Snapshot::Snapshot(Element element, std::vector<Snapshot> children)
    : Element(std::move(element)), children(std::move(children)) {}

Snapshot::Snapshot(const Snapshot& other) : Snapshot(alone(other)) {
    // Each copied element gets copies of its children's own fields; they are then filled in turn.
    // A child's place never moves once made, as its parent's list is reserved in full first.
    std::vector<std::pair<const Snapshot*, Snapshot*>> pending{{&other, this}};
    while (!pending.empty()) {
        const auto [from, to] = pending.back();
        pending.pop_back();
        to->children.reserve(from->children.size());
        for (const Snapshot& child : from->children) to->children.push_back(alone(child));
        for (std::size_t i = 0; i < from->children.size(); ++i)
            pending.emplace_back(&from->children[i], &to->children[i]);
    }
}

Snapshot& Snapshot::operator=(const Snapshot& other) {
    if (this != &other) *this = Snapshot(other);  // copied first: `other` may lie inside this tree
    return *this;
}

Snapshot::~Snapshot() {
    // Every descendant is taken out of the tree before it is destroyed, so each one dies with no
    // children of its own.
    if (children.empty()) return;
    std::vector<Snapshot> pending = std::move(children);
    while (!pending.empty()) {
        Snapshot last = std::move(pending.back());
        pending.pop_back();
        for (Snapshot& child : last.children) pending.push_back(std::move(child));
        last.children.clear();
    }
}

bool Snapshot::operator==(const Snapshot& other) const {
    std::vector<std::pair<const Snapshot*, const Snapshot*>> pending{{this, &other}};
    while (!pending.empty()) {
        const auto [left, right] = pending.back();
        pending.pop_back();
        if (ownFields(*left) != ownFields(*right) || left->children.size() != right->children.size()) return false;
        for (std::size_t i = 0; i < left->children.size(); ++i)
            pending.emplace_back(&left->children[i], &right->children[i]);
    }
    return true;
}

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
