// The remembered clipboard items in history order, pinned items first, then the rest newest
// first: merges repeated copies, keeps the unpinned entries within a capacity, pins, removes,
// searches, and names the image files it still refers to. A plain value its owner mutates.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "Clipboard/ClipboardItem.h"
#include "Foundation/Date.h"
#include "Foundation/Json.h"
#include "Foundation/Uuid.h"

namespace corvane {

struct ClipboardHistory {
    // The capacity to use when none has been chosen, and the capacities offered for choice
    // (both ends included). The history itself never clamps a capacity it is given.
    static constexpr std::int64_t defaultCapacity = 200;
    static constexpr std::int64_t capacityRangeLowest = 20;
    static constexpr std::int64_t capacityRangeHighest = 1000;

    // What an insertion did: added the new item, or merged it into an existing one.
    struct Insertion {
        struct Added {
            Uuid id;  // the new item's
            bool operator==(const Added&) const = default;
        };
        struct Merged {
            Uuid id;  // the existing item's
            bool operator==(const Merged&) const = default;
        };
        using Value = std::variant<Added, Merged>;
        Value value;

        bool operator==(const Insertion&) const = default;
    };

    std::vector<ClipboardItem> items{};  // in history order after every sorting operation

    ClipboardHistory() = default;
    // Takes the items and sorts them into history order.
    explicit ClipboardHistory(std::vector<ClipboardItem> items);

    bool operator==(const ClipboardHistory&) const = default;

    // Merges the item into the first one with the same fingerprint (which is promoted to the
    // new copy's date; the new item itself is dropped), or appends and sorts it; then keeps
    // every pinned item and the first `capacity` unpinned ones (none at 0 or less).
    Insertion insert(ClipboardItem item, std::int64_t capacity);
    // The first item with this id is copied again at `date`: its date set, its count up by one.
    void promote(const Uuid& id, Date date);
    // Keeps every pinned item and the first `count` unpinned ones, in their order.
    void trim(std::int64_t count);
    void setPinned(bool pinned, const Uuid& id);
    void remove(const Uuid& id);
    void clearUnpinned();
    void clearAll();

    std::optional<ClipboardItem> item(const Uuid& id) const;
    // The items whose searchable text holds the query, both trimmed and folded (case and
    // diacritics) under the locale; every item for a query that folds to nothing.
    std::vector<ClipboardItem> matching(std::string_view query, std::string_view locale) const;
    // As above, under the user's current locale.
    std::vector<ClipboardItem> matching(std::string_view query) const;
    // The file names of all image items, pinned or not.
    std::set<std::string> referencedImageFiles() const;
    // The unpinned image items to give up, oldest first, until the images' sizes (by file
    // name; 0 when unknown) sum to at most `budget`. Pinned images are never chosen.
    std::vector<Uuid> imageItemsToEvict(const std::map<std::string, std::int64_t>& sizes, std::int64_t budget) const;
};

// {"items": [...]} in stored order; reading does not sort.
void fromJson(const JsonReader& r, ClipboardHistory& out);
void toJson(JsonWriter& w, const ClipboardHistory& value);

}  // namespace corvane
