/*
 * Maps clipboard list entries to one-chord shortcuts and back. assign numbers each group in list
 * order, and item walks the same list in the same order, so the two agree only when given the same
 * list.
 */
#include "Clipboard/ClipboardShortcut.h"

#include "Foundation/Overloaded.h"

namespace corvane {

std::string ClipboardShortcut::label() const {
    // The option sign marks pinned shortcuts and the command sign recent ones.
    return std::visit(Overloaded{
                          [](const Pinned& c) { return "\u2325" + std::to_string(c.number); },
                          [](const Recent& c) { return "\u2318" + std::to_string(c.number); },
                      },
                      value);
}

namespace ClipboardShortcuts {

// One pass with a counter per group; the pre-increment makes numbering start at 1. An item seen
// twice under one id keeps the later shortcut, though both counters have advanced.
std::map<Uuid, ClipboardShortcut> assign(const std::vector<ClipboardItem>& items) {
    std::map<Uuid, ClipboardShortcut> shortcuts;
    std::int64_t pinned = 0;
    std::int64_t recent = 0;
    for (const ClipboardItem& item : items) {
        if (item.pinned && pinned < perGroup) {
            shortcuts[item.id] = ClipboardShortcut{ClipboardShortcut::Pinned{++pinned}};
        } else if (!item.pinned && recent < perGroup) {
            shortcuts[item.id] = ClipboardShortcut{ClipboardShortcut::Recent{++recent}};
        }
    }
    return shortcuts;
}

// Numbers outside 1 to 9 reach nothing, even when the group has more items than that.
std::optional<ClipboardItem> item(const ClipboardShortcut& shortcut, const std::vector<ClipboardItem>& items) {
    const bool wantsPinned = std::holds_alternative<ClipboardShortcut::Pinned>(shortcut.value);
    const std::int64_t number = std::visit([](const auto& c) { return c.number; }, shortcut.value);
    if (number < 1 || number > perGroup) return std::nullopt;
    std::int64_t seen = 0;
    for (const ClipboardItem& candidate : items) {
        if (candidate.pinned != wantsPinned) continue;
        // Counts only items of the wanted group, so unpinned items between pinned ones do not
        // shift pinned numbers.
        if (++seen == number) return candidate;
    }
    return std::nullopt;
}

}  // namespace ClipboardShortcuts
}  // namespace corvane
