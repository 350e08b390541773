// One-chord shortcuts of the clipboard list: the first nine pinned entries are ⌥1 to ⌥9 and
// the first nine others ⌘1 to ⌘9, numbered in the order of the list they are given.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "Clipboard/ClipboardItem.h"
#include "Foundation/Uuid.h"

namespace corvane {

struct ClipboardShortcut {
    struct Pinned {
        std::int64_t number;
        bool operator==(const Pinned&) const = default;
        auto operator<=>(const Pinned&) const = default;
    };
    struct Recent {
        std::int64_t number;
        bool operator==(const Recent&) const = default;
        auto operator<=>(const Recent&) const = default;
    };
    using Value = std::variant<Pinned, Recent>;
    Value value;

    bool operator==(const ClipboardShortcut&) const = default;
    auto operator<=>(const ClipboardShortcut&) const = default;

    // "⌥" or "⌘" followed by the number: "⌥3", "⌘1".
    std::string label() const;
};

namespace ClipboardShortcuts {

// The shortcuts in each of the two groups.
inline constexpr std::int64_t perGroup = 9;

// Each of the first nine pinned items (in list order) gets pinned 1 to 9, each of the first
// nine unpinned ones recent 1 to 9; the others get none.
std::map<Uuid, ClipboardShortcut> assign(const std::vector<ClipboardItem>& items);
// The item a shortcut reaches in the list, when its group has that many items.
std::optional<ClipboardItem> item(const ClipboardShortcut& shortcut, const std::vector<ClipboardItem>& items);

}  // namespace ClipboardShortcuts
}  // namespace corvane
