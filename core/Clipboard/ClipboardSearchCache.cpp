/*
 * Answers the same searches as ClipboardHistory::matching, but keeps each item's folded searchable
 * text in a map keyed by the item's id. An entry is reused only while the item's current
 * searchable pieces still equal the source it was folded from, so edited items are folded again.
 * All entries are tied to one locale and are dropped when the locale changes. After each search
 * with a non-empty query, entries whose id is no longer in the history are erased.
 */
#include "Clipboard/ClipboardSearchCache.h"

#include <set>

#include "Foundation/Text.h"

namespace corvane {

namespace {

// The searchable text's pieces without joining them; compared piece by piece against the kept
// source so that checking an unchanged item copies nothing.
struct SearchablePieces {
    // piecesOf adds at most four pieces (prefix, path, space, application name), so five slots are
    // enough.
    std::string_view parts[5];
    std::size_t count = 0;

    void add(std::string_view piece) { parts[count++] = piece; }
    std::size_t size() const {
        std::size_t total = 0;
        for (std::size_t i = 0; i < count; ++i) total += parts[i].size();
        return total;
    }
    // The lengths are compared first, then each piece at its running offset: the pieces "file ",
    // "/a" equal "file /a".
    bool equals(std::string_view text) const {
        if (text.size() != size()) return false;
        std::size_t at = 0;
        for (std::size_t i = 0; i < count; ++i) {
            if (text.substr(at, parts[i].size()) != parts[i]) return false;
            at += parts[i].size();
        }
        return true;
    }
};

// Mirrors ClipboardItem::searchableText.
SearchablePieces piecesOf(const ClipboardItem& item) {
    SearchablePieces pieces;
    if (const auto* text = std::get_if<ClipboardItem::Payload::Text>(&item.payload.value)) {
        pieces.add(text->text);
    } else if (std::holds_alternative<ClipboardItem::Payload::Image>(item.payload.value)) {
        pieces.add("image");
    } else {
        pieces.add("file ");
        pieces.add(std::get<ClipboardItem::Payload::File>(item.payload.value).path);
    }
    if (item.sourceAppName) {
        pieces.add(" ");
        pieces.add(*item.sourceAppName);
    }
    return pieces;
}

}  // namespace

const std::string& ClipboardSearchCache::foldedText(const ClipboardItem& item) {
    // operator[] inserts a default entry for an id it has not seen; made marks that entry as not
    // yet folded, so its empty source cannot pass for up to date.
    Entry& entry = entries_[item.id];
    if (!entry.made || !piecesOf(item).equals(entry.source)) {
        entry.made = true;
        entry.source = item.searchableText();
        // The source is kept untrimmed for the comparison above, while the fold is made from the
        // trimmed text, as the history's own search does.
        entry.folded = Text::searchFolded(Text::trimWhiteSpaceAndNewlines(entry.source), locale_);
    }
    return entry.folded;
}

std::vector<ClipboardItem> ClipboardSearchCache::matching(const ClipboardHistory& history, std::string_view query,
                                                          std::string_view locale) {
    // Folds depend on the locale's case and diacritic rules, so every kept fold is dropped when it
    // changes.
    if (locale != locale_) {
        entries_.clear();
        locale_ = std::string(locale);
    }
    const std::string needle = Text::searchFolded(Text::trimWhiteSpaceAndNewlines(query), locale_);
    // An empty folded query returns every item and returns before pruning, so kept entries are
    // left as they are.
    if (needle.empty()) return history.items;

    std::vector<ClipboardItem> found;
    std::set<Uuid> present;
    for (const ClipboardItem& item : history.items) {
        present.insert(item.id);
        if (foldedText(item).find(needle) != std::string::npos) found.push_back(item);
    }
    // Items sharing an id share one entry, and every id seen in this pass keeps its entry.
    std::erase_if(entries_, [&](const auto& entry) { return !present.contains(entry.first); });
    return found;
}

std::vector<ClipboardItem> ClipboardSearchCache::matching(const ClipboardHistory& history, std::string_view query) {
    return matching(history, query, Text::currentLocale());
}

}  // namespace corvane
