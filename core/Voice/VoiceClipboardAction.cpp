#include "Voice/VoiceClipboardAction.h"

#include <algorithm>
#include <cstddef>
#include <variant>

#include "Foundation/Text.h"
#include "Voice/VoiceMatch.h"

namespace corvane {

namespace {

constexpr std::size_t kLongestQuote = 48;

// The item at a spoken position, when the list has one there.
const ClipboardItem* itemAt(const std::vector<ClipboardItem>& items, std::optional<std::int64_t> position) {
    if (!position || *position < 1 || static_cast<std::uint64_t>(*position) > items.size()) return nullptr;
    return &items[static_cast<std::size_t>(*position - 1)];
}

bool isAsciiWord(std::string_view word) { return std::all_of(word.begin(), word.end(), Text::isAscii); }

// Whether a text may hold a folded ASCII word once folded. The folded words of an ASCII text
// are its own runs of letters and digits in lower case, so the word must appear in it, ignoring
// case; a text with any other byte may fold in ways this test does not see, so it may hold the
// word. It spares folding most of a long history for a query that few items hold.
bool mayHold(std::string_view text, std::string_view word) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (!Text::isAscii(text[i])) return true;
        if (Text::lowercasedAscii(text[i]) != word.front() || text.size() - i < word.size()) continue;
        std::size_t matched = 1;
        while (matched < word.size() && Text::lowercasedAscii(text[i + matched]) == word[matched]) ++matched;
        if (matched == word.size()) return true;
    }
    return false;
}

// The longest ASCII word of a folded query; empty when it has none.
std::string_view longestAsciiWord(std::string_view query) {
    std::string_view longest;
    for (std::size_t start = 0; start < query.size();) {
        const std::size_t end = std::min(query.find(' ', start), query.size());
        const std::string_view word = query.substr(start, end - start);
        if (word.size() > longest.size() && isAsciiWord(word)) longest = word;
        start = end + 1;
    }
    return longest;
}

// Whether the item's folded searchable text may contain a query holding the word: the word, a
// run of letters and digits, lies inside the item's text or inside its source app's name.
bool mayMatch(const ClipboardItem& item, std::string_view word) {
    const auto* text = std::get_if<ClipboardItem::Payload::Text>(&item.payload.value);
    if (word.empty() || !text) return true;
    return mayHold(text->text, word) || (item.sourceAppName && mayHold(*item.sourceAppName, word));
}

const ClipboardItem* chosenItem(const VoiceArguments& arguments, const std::vector<ClipboardItem>& items) {
    const std::string_view index = argumentText(arguments, "index");
    if (!VoiceMatch::fold(index).empty()) return itemAt(items, VoiceMatch::ordinal(index));
    const std::string query = VoiceMatch::fold(argumentText(arguments, "query"));
    if (!query.empty()) {
        const std::string_view word = longestAsciiWord(query);
        for (const ClipboardItem& item : items) {
            if (!mayMatch(item, word)) continue;
            if (VoiceMatch::fold(item.searchableText()).find(query) != std::string::npos) return &item;
        }
        return itemAt(items, VoiceMatch::ordinal(query));
    }
    return items.empty() ? nullptr : &items.front();
}

}  // namespace

const std::vector<VoiceTrigger>& VoiceClipboardAction::triggers() {
    static const std::vector<std::string> verbs{"copy", "paste", "grab", "copia", "copiar", "pega", "pegar"};
    static const std::vector<std::string> objects{"thing",   "one",    "item",    "text",    "link",  "url",
                                                  "command", "code",   "clip",    "snippet", "line",  "cosa",
                                                  "texto",   "enlace", "comando", "codigo",  "linea", "elemento"};
    static const std::vector<VoiceTrigger> list{
        {verbs, objects, {"from", "de", "desde"}, VoiceTrigger::Placement::afterPreposition, "query"},
        {verbs, objects, {}, VoiceTrigger::Placement::betweenVerbAndObject, "query"},
    };
    return list;
}

std::optional<ActionProposal> VoiceClipboardAction::propose(const VoiceArguments& arguments,
                                                            const VoiceContext& context) {
    if (context.clipboard.empty()) return std::nullopt;
    const ClipboardItem* item = chosenItem(arguments, context.clipboard);
    if (!item) return std::nullopt;

    const std::string subject = item->sourceAppName ? *item->sourceAppName : item->isImage() ? "Image" : "Text";
    const std::string preview = item->preview();
    std::optional<std::string> detail;
    std::string quoted;
    if (Text::graphemeCount(preview, kLongestQuote + 1) <= kLongestQuote) {
        quoted = "\u201C" + preview + "\u201D";
    } else {
        quoted = "this";
        detail = preview;
    }
    std::string summary = "Copy " + quoted;
    if (item->sourceAppName) summary += " from " + *item->sourceAppName;
    return ActionProposal{description().toolName, subject, std::move(summary), std::move(detail),
                          VoiceEffect{VoiceEffect::CopyClipboardItem{item->id}}};
}

}  // namespace corvane
