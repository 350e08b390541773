/*
 * Keeps clipboard items in one vector in history order: pinned items first, then newest copy
 * first, with ties keeping their order. Construction, insertion, promotion and pinning re-sort the
 * vector, and the trimming helper relies on that order to drop the oldest unpinned items beyond a
 * count. Inserting an item whose fingerprint is already present promotes the existing item
 * instead. Searching by folded text, listing referenced image files and choosing image items to
 * evict under a byte budget all read that same vector.
 */
#include "Clipboard/ClipboardHistory.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>

#include "Foundation/Text.h"

namespace corvane {

namespace {

// A date that is not a number sorts as the oldest, so the order stays a strict weak order.
double sortKey(Date date) {
    const double ms = date.millisecondsSince1970;
    // NaN is mapped to negative infinity, so every comparison with it has a definite answer and
    // such an item sorts last among its pinning group.
    return std::isnan(ms) ? -std::numeric_limits<double>::infinity() : ms;
}

bool standsBefore(const ClipboardItem& a, const ClipboardItem& b) {
    // Pinning outranks dates, so a pinned item stands before any unpinned one.
    if (a.pinned != b.pinned) return a.pinned;
    return sortKey(a.copiedAt) > sortKey(b.copiedAt);
}

void sortIntoHistoryOrder(std::vector<ClipboardItem>& items) {
    // Stable, so items with equal pinning and dates keep their relative order.
    std::stable_sort(items.begin(), items.end(), standsBefore);
}

// Keeps every pinned item and the first `count` unpinned ones.
void keepUnpinned(std::vector<ClipboardItem>& items, std::int64_t count) {
    // Counts unpinned items in vector order, so in history order the newest survive; a count of
    // zero or less drops every unpinned item.
    std::int64_t kept = 0;
    std::erase_if(items, [&](const ClipboardItem& item) {
        if (item.pinned) return false;
        if (kept < count) {
            ++kept;
            return false;
        }
        return true;
    });
}

// An integer wide enough that no sum of 64-bit sizes overflows it.
__extension__ using WideSum = __int128;

// A file missing from `sizes` counts as zero bytes.
std::int64_t sizeOf(const std::map<std::string, std::int64_t>& sizes, const std::string& file) {
    const auto found = sizes.find(file);
    return found == sizes.end() ? 0 : found->second;
}

}  // namespace

ClipboardHistory::ClipboardHistory(std::vector<ClipboardItem> items) : items(std::move(items)) {
    sortIntoHistoryOrder(this->items);
}

ClipboardHistory::Insertion ClipboardHistory::insert(ClipboardItem item, std::int64_t capacity) {
    for (const ClipboardItem& existing : items) {
        // A duplicate fingerprint discards the incoming item, its id and payload, and reports the
        // existing item's id.
        if (existing.fingerprint == item.fingerprint) {
            const Uuid id = existing.id;
            promote(id, item.copiedAt);
            return Insertion{Insertion::Merged{id}};
        }
    }
    const Uuid id = item.id;
    items.push_back(std::move(item));
    // Sorting before trimming places the new item by its date, so an item older than `capacity`
    // unpinned items is dropped at once while its id is still reported as Added.
    sortIntoHistoryOrder(items);
    keepUnpinned(items, capacity);
    return Insertion{Insertion::Added{id}};
}

void ClipboardHistory::promote(const Uuid& id, Date date) {
    const auto found = std::find_if(items.begin(), items.end(), [&](const ClipboardItem& i) { return i.id == id; });
    if (found == items.end()) return;
    found->copiedAt = date;
    // The count stops at the largest value rather than overflowing.
    if (found->copyCount < std::numeric_limits<std::int64_t>::max()) ++found->copyCount;
    sortIntoHistoryOrder(items);
}

void ClipboardHistory::trim(std::int64_t count) { keepUnpinned(items, count); }

void ClipboardHistory::setPinned(bool pinned, const Uuid& id) {
    const auto found = std::find_if(items.begin(), items.end(), [&](const ClipboardItem& i) { return i.id == id; });
    if (found == items.end()) return;
    found->pinned = pinned;
    sortIntoHistoryOrder(items);
}

void ClipboardHistory::remove(const Uuid& id) {
    std::erase_if(items, [&](const ClipboardItem& item) { return item.id == id; });
}

void ClipboardHistory::clearUnpinned() { keepUnpinned(items, 0); }

void ClipboardHistory::clearAll() { items.clear(); }

std::optional<ClipboardItem> ClipboardHistory::item(const Uuid& id) const {
    const auto found = std::find_if(items.begin(), items.end(), [&](const ClipboardItem& i) { return i.id == id; });
    if (found == items.end()) return std::nullopt;
    return *found;
}

std::vector<ClipboardItem> ClipboardHistory::matching(std::string_view query, std::string_view locale) const {
    const std::string needle = Text::searchFolded(Text::trimWhiteSpaceAndNewlines(query), locale);
    // An empty or white-space-only query returns every item.
    if (needle.empty()) return items;
    std::vector<ClipboardItem> found;
    for (const ClipboardItem& item : items) {
        // A plain comparison of scalars: the folded texts are both in NFC.
        const std::string haystack = Text::searchFolded(Text::trimWhiteSpaceAndNewlines(item.searchableText()), locale);
        if (haystack.find(needle) != std::string::npos) found.push_back(item);
    }
    return found;
}

std::vector<ClipboardItem> ClipboardHistory::matching(std::string_view query) const {
    return matching(query, Text::currentLocale());
}

std::set<std::string> ClipboardHistory::referencedImageFiles() const {
    std::set<std::string> files;
    for (const ClipboardItem& item : items) {
        if (const auto* image = std::get_if<ClipboardItem::Payload::Image>(&item.payload.value))
            files.insert(image->file);
    }
    return files;
}

std::vector<Uuid> ClipboardHistory::imageItemsToEvict(const std::map<std::string, std::int64_t>& sizes,
                                                      std::int64_t budget) const {
    std::vector<const ClipboardItem*> images;
    // The 128-bit sum cannot overflow however many sizes are added, so comparing it with the
    // budget stays exact.
    WideSum sum = 0;
    for (const ClipboardItem& item : items) {
        if (const auto* image = std::get_if<ClipboardItem::Payload::Image>(&item.payload.value)) {
            images.push_back(&item);
            sum += sizeOf(sizes, image->file);
        }
    }
    std::vector<Uuid> evicted;
    if (sum <= budget) return evicted;
    // Walks from the end, where history order puts the oldest unpinned items, skipping pinned
    // ones; if pinned images alone exceed the budget, the result still leaves the sum above it.
    // Example: images of 40, 30 and 50 bytes, newest first, with budget 60 give a sum of 120;
    // removing 50 leaves 70 and removing 30 leaves 40, so the two oldest are evicted.
    for (auto it = images.rbegin(); it != images.rend(); ++it) {
        const ClipboardItem& item = **it;
        if (item.pinned) continue;
        if (sum <= budget) break;
        sum -= sizeOf(sizes, std::get<ClipboardItem::Payload::Image>(item.payload.value).file);
        evicted.push_back(item.id);
    }
    return evicted;
}

void fromJson(const JsonReader& r, ClipboardHistory& out) {
    ClipboardHistory history;
    // Unlike the constructor, loading assigns the items without sorting them into history order.
    history.items = r.required<std::vector<ClipboardItem>>("items");
    out = std::move(history);
}

void toJson(JsonWriter& w, const ClipboardHistory& value) {
    w.emptyObject();
    w.field("items", value.items);
}

}  // namespace corvane
