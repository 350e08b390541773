// Searches a clipboard history exactly as ClipboardHistory::matching does, keeping each item's
// folded searchable text between searches: typing a query one character at a time then folds
// every item once instead of on every keystroke. The application keeps one beside its history.
#pragma once

#include <cstddef>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "Clipboard/ClipboardHistory.h"
#include "Foundation/Uuid.h"

namespace corvane {

class ClipboardSearchCache {
public:
    // The items of `history` that the query matches, in history order; the same list as
    // `history.matching(query, locale)`. An item whose searchable text changed since the last
    // search is folded again; items no longer in the history are forgotten.
    std::vector<ClipboardItem> matching(const ClipboardHistory& history, std::string_view query,
                                        std::string_view locale);
    // As above, under the user's current locale.
    std::vector<ClipboardItem> matching(const ClipboardHistory& history, std::string_view query);

    // The number of items whose folded text is kept.
    std::size_t size() const { return entries_.size(); }

private:
    struct Entry {
        bool made = false;
        std::string source;  // the searchable text the fold was made from
        std::string folded;
    };
    const std::string& foldedText(const ClipboardItem& item);

    std::string locale_;
    std::map<Uuid, Entry> entries_;
};

}  // namespace corvane
